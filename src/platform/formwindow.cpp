/*
 * Builds a window from a WindowDefinition and then serves its handlers, which receive the window
 * itself and reach its controls by unit name. The constructor makes the menus, the client area and
 * the controls, connects the handlers, and settles the geometry, in that order, because each step
 * uses what the earlier ones made. Two maps filled during building, m_units and m_menuItems, are
 * what the later lookups, property calls and event bindings go through. Reading an unknown name
 * gives 0, empty or null, and setting one does nothing.
 */
#include "formwindow.h"

#include "browserview.h"
#include "hyperlinkbox.h"
#include "picturebox.h"
#include "statusbar.h"
#include "tabcontrol.h"
#include "windowregistry.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <vector>

namespace tarnivo {

namespace {

QString qs(std::string_view utf8)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QColor colour(Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Labels show a caption's CR LF line breaks as one break each.
QString displayText(const Text &caption)
{
    QString text = fromText(caption);
    // "A\r\nB" becomes "A\nB"; left as a pair, the CR would stay in the text beside the break.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// A wrapping label keeps its lines closer than the CJK face's own spacing, so that a text laid out
// for the label's height fits in it.
void setLabelText(QLabel *label, const QString &text)
{
    // A label that does not wrap takes the text as it is, without the HTML the line height needs.
    if (!label->wordWrap()) {
        label->setText(text);
        return;
    }
    constexpr int kLineHeightPercent = 88;
    // Escape before adding markup: a "<" in the caption then shows as itself, while the br tags
    // added afterwards still work as tags.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // HTML collapses a run of spaces into one, so "a  b" becomes "a&nbsp; b" to keep both its
    // spaces.
    html.replace(QLatin1String("  "), QLatin1String("&nbsp; "));
    label->setTextFormat(Qt::RichText);
    // The caption goes in with the last arg(), so a "%1" within it is not taken for a placeholder.
    label->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(kLineHeightPercent).arg(html));
    // Assistive tools get the plain caption instead of the markup.
    label->setAccessibleName(text);
}

// The client area docks the window's status bars to its bottom edge at full width.
class ClientArea final : public QWidget
{
public:
    explicit ClientArea(QWidget *parent)
        : QWidget(parent)
    {
    }

    void dockStatusBars()
    {
        // Only direct children are docked, so a bar lying on another container keeps its defined
        // place. Left, top and width from the definition are overridden here.
        for (QObject *child : children()) {
            if (auto *bar = qobject_cast<StatusBar *>(child))
                bar->setGeometry(0, height() - StatusBar::kHeight, width(), StatusBar::kHeight);
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override { dockStatusBars(); }
};

} // namespace

FormWindow::FormWindow(const WindowDefinition &definition, std::span<const EventBinding> bindings,
                       ProfileSource profile, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_definition(definition)
    , m_profile(std::move(profile))
{
    setWindowTitle(qs(definition.title));
    if (!definition.icon.empty())
        setWindowIcon(QIcon(qs(definition.icon)));
    // m_menuBar is made only when there are menus, so the code that measures or places it has to
    // test for null.
    if (!definition.menus.empty())
        buildMenus();
    m_client = new ClientArea(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    buildControls();
    // Handlers are found by unit name and menu key, so binding must follow buildMenus and
    // buildControls; a name not yet registered would be left unconnected without notice.
    bindEvents(bindings);

    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    // The definition gives the client size, so the menu's height is added on top: a client height
    // of 400 with a menu of 22 makes a window of 422, and placeMenuAndClient gives the 400 back to
    // the client area.
    resize(definition.clientWidth, menuHeight + definition.clientHeight);
    move(definition.left, definition.top);
    // Settle the geometry now: a hidden window gets its resize events only when shown, and the
    // creation handler measures the controls before that.
    placeMenuAndClient();
    m_handle = win::RegisterWindow(this, m_client);
}

FormWindow::~FormWindow() = default;

void FormWindow::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);  // the menu stays in the window, above the client area
    for (const MenuDefinition &menu : m_definition.menus) {
        QMenu *popup = m_menuBar->addMenu(qs(menu.caption));
        for (std::string_view item : menu.items) {
            // A separator gets no entry in m_menuItems, so no handler can be bound to it.
            if (item == kSeparator) {
                popup->addSeparator();
                continue;
            }
            QAction *action = popup->addAction(qs(item));
            // The key is the menu caption, a slash and the item caption, such as "File/Open".
            // Select bindings name their unit in this form and menuItem() builds the same key, so
            // the three must change together. For a repeated key, emplace keeps the first action.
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
    const auto rows = m_definition.controls;
    // Each pass builds the rows whose container exists by then, and passes repeat until one builds
    // nothing. With rows 0 = tabs and 1 = an edit box on tabs, the first pass skips row 1 and
    // builds row 0, the second builds row 1, and the third ends the loop. A row naming a parent
    // that never appears stays unbuilt instead of looping forever.
    std::vector<bool> built(rows.size(), false);
    for (bool progress = true; progress;) {
        progress = false;
        // Counts down from the last row, the bottom of the stacking order. The test comes before
        // the decrement, so the unsigned index stops at 0, and an empty list is skipped.
        for (std::size_t index = rows.size(); index-- > 0;) {
            const ControlDefinition &row = rows[index];
            if (built[index] || (!row.parent.empty() && !unit(row.parent)))
                continue;
            // From here to the end of the loop body, unit is this record and hides the lookup
            // method of the same name used above.
            Unit unit;
            unit.kind = row.kind;
            if (row.kind == ControlKind::Timer) {
                unit.timer = new QTimer(this);
                unit.timer->setObjectName(qs(row.name));
                // A period means that many milliseconds, not Qt's coarse 5 % either way.
                unit.timer->setTimerType(Qt::PreciseTimer);
                // Starting before bindEvents loses no tick, since timeouts are delivered only once
                // an event loop runs. A period of 0 leaves the timer stopped until a handler sets
                // one.
                if (row.period > 0)
                    unit.timer->start(row.period);
            } else {
                unit.widget = createControl(row);
                unit.handle = win::RegisterWindow(unit.widget);
            }
            m_units.emplace(std::string(row.name), unit);
            built[index] = progress = true;
        }
    }
    // The cast is sound because the constructor makes m_client a ClientArea before calling this.
    // ClientArea has no Q_OBJECT, so qobject_cast could not tell it apart.
    static_cast<ClientArea *>(m_client)->dockStatusBars();
}

QWidget *FormWindow::createControl(const ControlDefinition &row)
{
    QWidget *parent = m_client;
    TabControl *tabControl = nullptr;
    if (!row.parent.empty()) {
        // A parent without a widget, which is what a timer unit is, leaves the control on the
        // client area.
        if (const Unit *container = unit(row.parent); container && container->widget) {
            parent = container->widget;
            tabControl = qobject_cast<TabControl *>(parent);
        }
    }

    QWidget *widget = nullptr;
    const QString text = qs(row.text);
    switch (row.kind) {
    case ControlKind::Label:
    case ControlKind::TransparentLabel: {
        auto *label = new QLabel(text, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(row.wordWrap);
        // A plain label paints its background over whatever lies behind it; a transparent one
        // draws only its text.
        label->setAutoFillBackground(row.kind == ControlKind::Label);
        if (row.frame == Frame::Sunken)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        widget = label;
        break;
    }
    case ControlKind::EditBox: {
        auto *edit = new QLineEdit(text, parent);
        edit->setMaxLength(std::numeric_limits<int>::max());  // a pasted text is never cut short
        // Shows the start of a text too long for the box, where the cursor would otherwise stand
        // at its end.
        edit->setCursorPosition(0);
        widget = edit;
        break;
    }
    case ControlKind::Button: {
        auto *button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        widget = button;
        break;
    }
    case ControlKind::PictureBox: {
        auto *box = new PictureBox(parent);
        box->resize(row.width, row.height);
        box->setPicture(QPixmap(qs(row.picture)), row.pictureScaled);
        widget = box;
        break;
    }
    case ControlKind::Shape: {
        auto *shape = new QFrame(parent);
        // A rule is only a line, so whatever lies behind it stays visible; the other shapes fill
        // their area.
        shape->setAutoFillBackground(row.frame != Frame::Rule);
        shape->setFrameStyle(row.frame == Frame::Rule ? (QFrame::HLine | QFrame::Sunken)
                                                     : (QFrame::Panel | QFrame::Sunken));
        widget = shape;
        break;
    }
    case ControlKind::HyperlinkBox: {
        auto *link = new HyperlinkBox(parent);
        link->setCaption(text);
        link->setTarget(qs(row.target));
        if (row.textColour)
            link->setLinkColour(colour(*row.textColour));
        // The visited colour falls back to the text colour and then to blue: with a red text
        // colour and no visited one, a visited link stays red; with neither, it is Rgb 0, 0, 255.
        link->setVisitedColour(colour(row.visitedColour.value_or(row.textColour.value_or(Rgb{0, 0, 255}))));
        if (row.background)
            link->setBackgroundColour(colour(*row.background));
        widget = link;
        break;
    }
    case ControlKind::TabControl: {
        auto *tabs = new TabControl(parent);
        tabs->resize(row.width, row.height);
        for (std::string_view caption : row.tabs)
            tabs->addPage(qs(caption));
        widget = tabs;
        break;
    }
    case ControlKind::StatusBar: {
        auto *bar = new StatusBar(parent);
        bar->resize(row.width, StatusBar::kHeight);
        for (const StatusPartDefinition &part : row.parts)
            bar->addPart(part.width, qs(part.text));
        widget = bar;
        break;
    }
    case ControlKind::BrowserView:
        widget = new BrowserView(m_profile, parent);
        widget->setAccessibleName(qs(row.name));
        break;
    case ControlKind::Timer:
        // buildControls creates timers itself; returning here keeps a null widget away from the
        // shared settings below.
        return nullptr;
    }

    widget->setObjectName(qs(row.name));
    widget->setGeometry(row.left, row.top, row.width, row.height);
    widget->setEnabled(row.enabled);
    widget->setFocusPolicy(row.takesFocus ? Qt::StrongFocus : Qt::NoFocus);

    QPalette palette = widget->palette();
    // Different widgets draw text with different palette roles: labels with WindowText, edit boxes
    // with Text, buttons with ButtonText. Setting all three spares a case per kind. Hyperlink
    // boxes are left out because their colours went through their own setters.
    if (row.textColour && row.kind != ControlKind::HyperlinkBox) {
        palette.setColor(QPalette::WindowText, colour(*row.textColour));
        palette.setColor(QPalette::Text, colour(*row.textColour));
        palette.setColor(QPalette::ButtonText, colour(*row.textColour));
    }
    if (row.background && row.kind != ControlKind::HyperlinkBox) {
        // Window is the background role of labels and frames, Base that of edit boxes.
        palette.setColor(QPalette::Window, colour(*row.background));
        palette.setColor(QPalette::Base, colour(*row.background));
    }
    widget->setPalette(palette);

    // Without a font of its own the control inherits its parent's.
    if (row.font) {
        QFont font(qs(row.font->face));
        font.setPixelSize(row.font->pixelHeight);
        font.setWeight(QFont::Weight(row.font->weight));
        font.setFixedPitch(row.font->fixedPitch);
        widget->setFont(font);
    }

    // For a control on a page, showing is left to the tab control; calling setVisible(true) here
    // could bring up a control whose page is not current. Only a control defined as invisible is
    // hidden explicitly below.
    if (tabControl)
        tabControl->addToPage(row.page, widget);
    else
        widget->setVisible(row.visible);
    if (tabControl && !row.visible)
        widget->hide();
    return widget;
}

void FormWindow::bindEvents(std::span<const EventBinding> bindings)
{
    for (const EventBinding &binding : bindings) {
        // The lambdas capture this copy, as the bindings need not outlive the call. The window is
        // the context object of each connection, so Qt drops them when it is destroyed.
        const Handler handler = binding.handler;
        switch (binding.event) {
        case Event::Create:
            // One creation handler is kept, so a later Create binding replaces an earlier one,
            // whereas repeated Click, Tick or Select bindings are all connected and run in order.
            m_onCreate = handler;
            break;
        case Event::Click:
            if (auto *button = qobject_cast<QPushButton *>(control(binding.unit)))
                connect(button, &QPushButton::clicked, this, [this, handler] { handler(*this); });
            break;
        case Event::Tick:
            if (QTimer *ticker = timer(binding.unit))
                connect(ticker, &QTimer::timeout, this, [this, handler] { handler(*this); });
            break;
        case Event::Select:
            if (auto item = m_menuItems.find(std::string(binding.unit)); item != m_menuItems.end())
                connect(item->second, &QAction::triggered, this, [this, handler] { handler(*this); });
            break;
        }
    }
}

// Kept apart from the constructor so that the caller chooses the moment: showModal calls it after
// show(), when the window is complete and on screen.
void FormWindow::runCreationHandler()
{
    if (m_onCreate)
        m_onCreate(*this);
}

void FormWindow::placeMenuAndClient()
{
    const int menuHeight = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, width(), menuHeight);
    // The clamp covers a window shorter than its menu: a height of 15 with a menu of 22 gives 0,
    // not -7.
    m_client->setGeometry(0, menuHeight, width(), qMax(0, height() - menuHeight));
}

void FormWindow::resizeEvent(QResizeEvent *)
{
    placeMenuAndClient();
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    // Closing is never refused. closed() goes out while the window still exists, because Qt acts
    // on WA_DeleteOnClose only after this event has been handled.
    event->accept();
    emit closed();
}

// Returns null for an unknown name. This overload exists beside the const one so that
// setTextProperty can store a caption in the record.
FormWindow::Unit *FormWindow::unit(std::string_view name)
{
    auto found = m_units.find(std::string(name));
    return found == m_units.end() ? nullptr : &found->second;
}

const FormWindow::Unit *FormWindow::unit(std::string_view name) const
{
    auto found = m_units.find(std::string(name));
    return found == m_units.end() ? nullptr : &found->second;
}

QWidget *FormWindow::control(std::string_view name) const
{
    // Null means either that there is no such unit or that the unit is a timer; callers treat both
    // alike, as qobject_cast accepts null.
    const Unit *found = unit(name);
    return found ? found->widget : nullptr;
}

QTimer *FormWindow::timer(std::string_view name) const
{
    const Unit *found = unit(name);
    return found ? found->timer : nullptr;
}

QAction *FormWindow::menuItem(std::string_view menu, std::string_view item) const
{
    std::string key(menu);
    key += '/';
    key += item;
    auto found = m_menuItems.find(key);
    return found == m_menuItems.end() ? nullptr : found->second;
}

int FormWindow::intProperty(std::string_view name, Property property)
{
    QWidget *widget = name.empty() ? this : control(name);
    switch (property) {
    case Property::CurrentTab:
        if (auto *tabs = qobject_cast<TabControl *>(widget))
            return tabs->currentIndex();
        return 0;
    case Property::Visible:
        // Before the window is shown, isVisible() would be false for every control, so controls
        // are judged by isHidden(), their own flag. A missing control reads as 0.
        return widget && (widget == this ? isVisible() : !widget->isHidden());
    case Property::Disabled:
        // Also 1 when only a container is disabled, since Qt disables the children along with it.
        return widget && !widget->isEnabled();
    case Property::Period:
        if (QTimer *ticker = timer(name))
            return ticker->isActive() ? ticker->interval() : 0;
        return 0;
    case Property::Content:
    case Property::Address:
    case Property::Caption:
        return 0;
    }
    return 0;
}

Text FormWindow::textProperty(std::string_view name, Property property)
{
    switch (property) {
    case Property::Content:
        if (auto *edit = qobject_cast<QLineEdit *>(control(name)))
            return toText(edit->text());
        return {};
    case Property::Caption:
        if (const Unit *found = unit(name))
            return found->caption;
        return {};
    case Property::Address:
        if (auto *view = qobject_cast<BrowserView *>(control(name)))
            return view->url().toEncoded();
        return {};
    default:
        return {};
    }
}

void FormWindow::setIntProperty(std::string_view name, Property property, int value)
{
    QWidget *widget = name.empty() ? this : control(name);
    switch (property) {
    case Property::CurrentTab:
        if (auto *tabs = qobject_cast<TabControl *>(widget))
            tabs->setCurrentIndex(value);
        break;
    case Property::Visible:
        if (widget)
            widget->setVisible(value != 0);
        break;
    case Property::Disabled:
        if (widget)
            widget->setEnabled(value == 0);
        break;
    case Property::Period:
        if (QTimer *ticker = timer(name)) {
            // start() on a running timer begins a full new period. Zero must stop it, because a Qt
            // timer with interval 0 fires whenever the event loop is idle.
            if (value > 0)
                ticker->start(value);
            else
                ticker->stop();
        }
        break;
    default:
        break;
    }
}

void FormWindow::setTextProperty(std::string_view name, Property property, const Text &value)
{
    switch (property) {
    case Property::Content:
        if (auto *edit = qobject_cast<QLineEdit *>(control(name)))
            edit->setText(fromText(value));
        break;
    case Property::Caption:
        if (Unit *found = unit(name)) {
            // Stored unchanged, so that textProperty returns the text as set and not the HTML a
            // wrapping label holds.
            found->caption = value;
            if (auto *label = qobject_cast<QLabel *>(found->widget))
                setLabelText(label, displayText(value));
        }
        break;
    case Property::Address:
        if (auto *view = qobject_cast<BrowserView *>(control(name)))
            view->setAddress(value);
        break;
    default:
        break;
    }
}

void FormWindow::setStatusPartText(std::string_view name, int part, const Text &text)
{
    if (auto *bar = qobject_cast<StatusBar *>(control(name)))
        bar->setPartText(part, fromText(text));
}

void FormWindow::viewCommand(std::string_view name, int code)
{
    if (auto *view = qobject_cast<BrowserView *>(control(name)))
        view->runCommand(code);
}

void FormWindow::shellOpen(const Text &target)
{
    const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
    // Only web addresses reach the desktop; a target of another scheme, or one that fails strict
    // parsing, is ignored without a message.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}

void FormWindow::showMessage(const Text &title, const Text &text)
{
    QMessageBox box(QMessageBox::Information, fromText(title), displayText(text), QMessageBox::Ok, this);
    box.exec();
}

win::HWND FormWindow::windowHandle(std::string_view name)
{
    if (name.empty())
        return m_handle;
    const Unit *found = unit(name);
    return found ? found->handle : nullptr;
}

void FormWindow::showModal(const WindowDefinition &definition, std::span<const EventBinding> bindings)
{
    // No owner: the window stands on its own, and blocks every other window of the program.
    QPointer<FormWindow> window = new FormWindow(definition, bindings, m_profile);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Waits for destroyed rather than closed(), so showModal returns to the handler only once the
    // window is gone.
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->runCreationHandler();
    // The QPointer turns null if the window was destroyed during the creation handler; entering
    // the loop then would wait for a signal already sent.
    if (window)
        loop.exec();
    delete window.data();  // still there only when the program is ending
}

void FormWindow::destroyWindow()
{
    // As closing by the frame: a modal window deletes itself on close; the start window belongs to
    // the runtime, which ends the message loop when it closes and destroys it on the way out.
    close();
}

} // namespace tarnivo
