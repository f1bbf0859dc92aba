#include "platform/forms/formwindow.h"

#include "platform/forms/clientarea.h"
#include "platform/forms/eventbinder.h"
#include "platform/forms/keyboardnavigation.h"
#include "platform/forms/labeltext.h"
#include "platform/qtwinapi/windowregistry.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShowEvent>

#include <vector>

namespace tarnivo {

FormWindow::FormWindow(const WindowDefinition &definition, std::span<const EventBinding> bindings,
                       ProfileSource profile, QWidget *parent)
    : QWidget(parent, Qt::Window), m_definition(definition), m_profile(std::move(profile))
{
    setWindowTitle(qs(definition.title));
    if (!definition.icon.empty())
        setWindowIcon(QIcon(qs(definition.icon)));
    if (!definition.menus.empty())
        buildMenus();
    m_client = new ClientArea(this);
    buildControls();
    EventBinder::Result bound = EventBinder::bind(*this, bindings, m_services);
    m_onCreate = bound.onCreate;
    m_unboundEvents = std::move(bound.unbound);
    // A binding to a unit the definition lacks is a fault of the tables, not of the user's.
    Q_ASSERT_X(m_unboundEvents.empty(), "FormWindow", "a binding names a unit the window does not have");

    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    resize(definition.clientWidth, menuHeight + definition.clientHeight);
    move(definition.left, definition.top);
    // Settle the geometry now: a hidden window gets its resize events only when shown, and the
    // creation handler measures the controls before that.
    placeMenuAndClient();
    m_handle = win::RegisterWindow(this, m_client);
    new KeyboardNavigation(*this);
}

FormWindow::~FormWindow() = default;

void FormWindow::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false); // the menu stays in the window, above the client area
    for (const MenuDefinition &menu : m_definition.menus) {
        QMenu *popup = m_menuBar->addMenu(qs(menu.caption));
        for (std::string_view item : menu.items) {
            if (item == kSeparator) {
                popup->addSeparator();
                continue;
            }
            QAction *action = popup->addAction(itemText(item));
            std::string key(menu.caption);
            key += '/';
            key += item;
            m_menuItems.emplace(std::move(key), action);
        }
    }
}

void FormWindow::buildControls()
{
    // Qt draws later siblings over earlier ones: create from the bottom of the stacking order up,
    // each container before the controls that lie on it.
    const ControlFactory factory(this, m_profile);
    const auto rows = m_definition.controls;
    std::vector<bool> built(rows.size(), false);
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t index = rows.size(); index-- > 0;) {
            const ControlDefinition &row = rows[index];
            if (built[index] || (!row.parent.empty() && !unit(row.parent)))
                continue;
            QWidget *parent = m_client;
            if (const FormUnit *container = row.parent.empty() ? nullptr : unit(row.parent);
                container && container->widget)
                parent = container->widget;
            m_units.emplace(std::string(row.name), factory.create(row, parent));
            built[index] = progress = true;
        }
    }
    m_client->dockStatusBars();
    labelEditBoxes();
}

void FormWindow::labelEditBoxes()
{
    // An edit box is read with the label that stands before it on its row, as a user sees it.
    for (const ControlDefinition &row : m_definition.controls) {
        auto *edit = row.kind == ControlKind::EditBox ? qobject_cast<QLineEdit *>(control(row.name)) : nullptr;
        if (!edit)
            continue;
        QLabel *nearest = nullptr;
        for (const ControlDefinition &other : m_definition.controls) {
            auto *label = other.kind == ControlKind::Label ? qobject_cast<QLabel *>(control(other.name)) : nullptr;
            if (!label || label->text().isEmpty() || label->parentWidget() != edit->parentWidget())
                continue;
            const QRect place = label->geometry();
            const int middle = place.center().y();
            if (place.left() < edit->geometry().left() && middle >= edit->geometry().top()
                && middle <= edit->geometry().bottom() && (!nearest || place.left() > nearest->geometry().left()))
                nearest = label;
        }
        if (nearest)
            nearest->setBuddy(edit);
    }
}

void FormWindow::runCreationHandler()
{
    if (m_onCreate)
        m_onCreate(m_services);
}

void FormWindow::runModal(const WindowDefinition &definition, std::span<const EventBinding> bindings)
{
    // No owner: the window stands on its own, and blocks every other window of the program.
    QPointer<FormWindow> window = new FormWindow(definition, bindings, m_profile);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->runCreationHandler();
    if (window)
        loop.exec();
    delete window.data(); // still there only when the program is ending
}

QWidget *FormWindow::clientArea() const
{
    return m_client;
}

void FormWindow::placeMenuAndClient()
{
    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, width(), menuHeight);
    m_client->setGeometry(0, menuHeight, width(), qMax(0, height() - menuHeight));
}

void FormWindow::resizeEvent(QResizeEvent *)
{
    placeMenuAndClient();
}

void FormWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing goes straight into the window: its first control that takes the focus holds it, an
    // edit box with its whole text selected, as when Tab brings the focus there, so that what is
    // typed replaces the preset text.
    if (!m_focusGiven && !event->spontaneous()) {
        m_focusGiven = true;
        if (QWidget *first = firstFocusControl(*this)) {
            first->setFocus(Qt::ActiveWindowFocusReason);
            if (auto *edit = qobject_cast<QLineEdit *>(first))
                edit->selectAll();
        }
    }
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    Q_EMIT closed();
}

FormUnit *FormWindow::unit(std::string_view name)
{
    auto found = m_units.find(std::string(name));
    return found == m_units.end() ? nullptr : &found->second;
}

const FormUnit *FormWindow::unit(std::string_view name) const
{
    auto found = m_units.find(std::string(name));
    return found == m_units.end() ? nullptr : &found->second;
}

QWidget *FormWindow::control(std::string_view name) const
{
    const FormUnit *found = unit(name);
    return found ? found->widget : nullptr;
}

QTimer *FormWindow::timer(std::string_view name) const
{
    const FormUnit *found = unit(name);
    return found ? found->timer : nullptr;
}

QAction *FormWindow::menuItem(std::string_view menu, std::string_view item) const
{
    std::string key(menu);
    key += '/';
    key += item;
    return menuItem(key);
}

QAction *FormWindow::menuItem(std::string_view path) const
{
    auto found = m_menuItems.find(std::string(path));
    return found == m_menuItems.end() ? nullptr : found->second;
}

} // namespace tarnivo
