/*
 * Presents a tab bar to assistive technology as a list with one child per tab. The strip makes a
 * child when it is first asked for, registers it with Qt and remembers its id by index until the
 * strip itself goes. A child keeps just the bar and an index and reads the rest from the bar at
 * each call, so it follows changes without being told.
 */
#include "platform/accessibility/tabaccessible.h"

#include <QTabBar>
#include <QWindow>

namespace tarnivo {

namespace {

// A tab's text as it shows: "&&" stands for "&", and a lone "&" marks the next character as a
// mnemonic, which is not part of the name.
QString withoutMnemonicMarks(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        // The increment steps over the mark and the next character is taken whatever it is: "A&&B"
        // gives "A&B" and "&File" gives "File". A lone "&" at the end is dropped before anything
        // is read past the text.
        if (text[at] == QLatin1Char('&') && ++at == text.size())
            break;
        shown += text[at];
    }
    return shown;
}

} // namespace

QString tabName(const QTabBar *strip, int index)
{
    // A name set for accessibility is used as it stands; marks are stripped from the visible text
    // alone.
    const QString named = strip->accessibleTabName(index);
    return named.isEmpty() ? withoutMnemonicMarks(strip->tabText(index)) : named;
}

AccessibleTab::AccessibleTab(QTabBar *strip, int index) : m_strip(strip), m_index(index) { }

bool AccessibleTab::isValid() const
{
    return m_strip && m_index < m_strip->count();
}

QWindow *AccessibleTab::window() const
{
    return m_strip ? m_strip->window()->windowHandle() : nullptr;
}

QAccessibleInterface *AccessibleTab::parent() const
{
    return QAccessible::queryAccessibleInterface(m_strip);
}

QString AccessibleTab::text(QAccessible::Text text) const
{
    if (!isValid())
        return {};
    switch (text) {
    case QAccessible::Name: return tabName(m_strip, m_index);
    case QAccessible::Description: return m_strip->tabToolTip(m_index);
    default: return {};
    }
}

QRect AccessibleTab::rect() const
{
    if (!isValid())
        return {};
    const QRect place = m_strip->tabRect(m_index);
    return QRect(m_strip->mapToGlobal(place.topLeft()), place.size());
}

QAccessible::State AccessibleTab::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.selected = m_index == m_strip->currentIndex();
    state.disabled = !m_strip->isTabEnabled(m_index);
    state.invisible = !m_strip->isVisible() || !m_strip->isTabVisible(m_index);
    // A tab scrolled out of the strip is offscreen but not invisible, and can still be selected.
    state.offscreen = !m_strip->rect().intersects(m_strip->tabRect(m_index));
    return state;
}

void *AccessibleTab::interface_cast(QAccessible::InterfaceType type)
{
    // The cast has to happen here: a void pointer carries no type, and under multiple inheritance
    // the action part may lie at another address than the object.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

QStringList AccessibleTab::actionNames() const
{
    return {pressAction()};
}

void AccessibleTab::doAction(const QString &name)
{
    // Any other action name, an index past the last tab or a disabled tab leaves the current tab
    // as it is.
    if (name == pressAction() && isValid() && m_strip->isTabEnabled(m_index))
        m_strip->setCurrentIndex(m_index);
}

AccessibleTabStrip::AccessibleTabStrip(QTabBar *strip) : QAccessibleWidget(strip, QAccessible::PageTabList) { }

AccessibleTabStrip::~AccessibleTabStrip()
{
    // Registered interfaces stay in Qt's cache until deleted by id, so without this the tabs would
    // outlive their strip.
    for (QAccessible::Id id : std::as_const(m_tabs))
        QAccessible::deleteAccessibleInterface(id);
}

int AccessibleTabStrip::childCount() const
{
    return strip()->count();
}

QAccessibleInterface *AccessibleTabStrip::child(int index) const
{
    if (index < 0 || index >= strip()->count())
        return nullptr;
    // The key is the position, not the tab: once tabs are moved or removed, the same interface
    // speaks for whichever tab now stands there. Entries past the count remain stored but are not
    // handed out.
    if (const auto found = m_tabs.constFind(index); found != m_tabs.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto *tab = new AccessibleTab(strip(), index);
    m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
}

int AccessibleTabStrip::indexOfChild(const QAccessibleInterface *child) const
{
    // Finds just the tabs that child() has already made; any other interface gives -1.
    for (auto it = m_tabs.constBegin(); it != m_tabs.constEnd(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    return -1;
}

QString AccessibleTabStrip::text(QAccessible::Text text) const
{
    // With no current tab the index is -1, and the widget's own name serves.
    if (text == QAccessible::Name && strip()->currentIndex() >= 0)
        return withoutMnemonicMarks(strip()->tabText(strip()->currentIndex()));
    return QAccessibleWidget::text(text);
}

QTabBar *AccessibleTabStrip::strip() const
{
    return static_cast<QTabBar *>(widget());
}

} // namespace tarnivo
