/*
 * Draws a tab strip above a framed area and shows one page's controls at a time. The tab bar holds
 * the current index, and the page lists run parallel to its tabs, so a page must be added before
 * controls go on it. A change of tab, by user or code, comes back through the bar's signal, which
 * switches the controls before passing the index on.
 */
#include "tabcontrol.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace tarnivo {

namespace {
constexpr int kStripHeight = 23;
}

TabControl::TabControl(QWidget *parent)
    : QWidget(parent)
    , m_tabBar(new QTabBar(this))
{
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    // The control takes no focus, its strip neither: the keys switch tabs from anywhere instead.
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        showCurrentPage();
        emit currentChanged(index);
    });
}

void TabControl::addPage(const QString &caption)
{
    // The list must exist before addTab(): the first tab becomes current at once, and its signal
    // reaches listeners from inside that call.
    m_pages.emplace_back();
    m_tabBar->addTab(caption);
    // A new tab widens the strip's size hint, so the strip is laid out again.
    resizeEvent(nullptr);
}

void TabControl::addToPage(int page, QWidget *control)
{
    if (page < 0 || page >= int(m_pages.size()))
        return;
    m_pages[page].push_back(control);
    control->setVisible(page == currentIndex());
}

int TabControl::count() const
{
    return m_tabBar->count();
}

int TabControl::currentIndex() const
{
    return m_tabBar->currentIndex();
}

void TabControl::setCurrentIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

void TabControl::showCurrentPage()
{
    const int current = currentIndex();
    // Show the new page before hiding the old one, so the area never flashes empty.
    for (int page = 0; page < int(m_pages.size()); ++page) {
        if (page == current)
            for (QWidget *control : m_pages[page])
                control->show();
    }
    for (int page = 0; page < int(m_pages.size()); ++page) {
        if (page != current)
            for (QWidget *control : m_pages[page])
                control->hide();
    }
}

void TabControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame overlaps the strip's last pixel row: under a strip 23 high it starts at 22.
    frame.rect = rect().adjusted(0, m_tabBar->height() - 1, 0, 0);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = m_tabBar->size();
    frame.tabBarRect = m_tabBar->geometry();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

void TabControl::resizeEvent(QResizeEvent *)
{
    // The strip stays above the pages' controls, which start 24 pixels down.
    const QSize hint = m_tabBar->sizeHint();
    // Tabs wanting 300 pixels in a control 200 wide get 200, and the scroll buttons reach the
    // rest.
    m_tabBar->setGeometry(0, 0, qMin(hint.width(), width()), qMin(hint.height(), kStripHeight));
}

} // namespace tarnivo
