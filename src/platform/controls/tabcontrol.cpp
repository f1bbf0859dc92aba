#include "platform/controls/tabcontrol.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolButton>

namespace tarnivo {

namespace {
constexpr int kStripHeight = 23;
}

TabControl::TabControl(QWidget *parent) : QWidget(parent), m_tabBar(new QTabBar(this))
{
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    // The control takes no focus, its strip neither: the keys switch tabs from anywhere instead.
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    // Its scroll buttons too, which show once the strip is narrower than its tabs.
    for (QToolButton *button : m_tabBar->findChildren<QToolButton *>())
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        showCurrentPage();
        Q_EMIT currentChanged(index);
    });
}

void TabControl::addPage(const QString &caption)
{
    ++m_pageCount;
    m_tabBar->addTab(caption);
    resizeEvent(nullptr);
}

void TabControl::addToPage(int page, QWidget *control, bool shown)
{
    if (page < 0 || page >= m_pageCount)
        return;
    m_controls.push_back({control, page, shown});
    control->setVisible(shown && page == currentIndex());
}

bool TabControl::holds(const QWidget *control) const
{
    return find(control) != nullptr;
}

bool TabControl::isShown(const QWidget *control) const
{
    const PageControl *found = find(control);
    return found && found->shown;
}

void TabControl::setShown(QWidget *control, bool shown)
{
    if (PageControl *found = find(control)) {
        found->shown = shown;
        control->setVisible(shown && found->page == currentIndex());
    }
}

TabControl::PageControl *TabControl::find(const QWidget *control)
{
    for (PageControl &entry : m_controls)
        if (entry.control == control)
            return &entry;
    return nullptr;
}

const TabControl::PageControl *TabControl::find(const QWidget *control) const
{
    for (const PageControl &entry : m_controls)
        if (entry.control == control)
            return &entry;
    return nullptr;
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
    QWidget *focus = QApplication::focusWidget();
    bool focusOnHiddenPage = false;
    for (const PageControl &entry : m_controls)
        if (entry.page != current && focus && (entry.control == focus || entry.control->isAncestorOf(focus)))
            focusOnHiddenPage = true;
    // Show the new page before hiding the old one, so the area never flashes empty. A control that
    // is hidden in its own right stays hidden.
    QWidget *focusTaker = nullptr;
    for (const PageControl &entry : m_controls)
        if (entry.page == current && entry.shown) {
            entry.control->show();
            if (!focusTaker && takesFocus(entry.control))
                focusTaker = entry.control;
        }
    // Where the focus was on the page being hidden, it moves to the first control of the page
    // being shown that takes it, not to wherever Qt's focus chain leads from the hidden control.
    if (focusOnHiddenPage && focusTaker)
        focusTaker->setFocus(Qt::OtherFocusReason);
    for (const PageControl &entry : m_controls)
        if (entry.page != current)
            entry.control->hide();
}

bool TabControl::takesFocus(QWidget *control)
{
    QWidget *taker = control;
    while (taker->focusProxy())
        taker = taker->focusProxy();
    return control->isEnabled() && (taker->focusPolicy() & Qt::TabFocus);
}

void TabControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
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
    m_tabBar->setGeometry(0, 0, qMin(hint.width(), width()), qMin(hint.height(), kStripHeight));
}

} // namespace tarnivo
