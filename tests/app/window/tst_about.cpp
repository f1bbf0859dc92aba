// The About window as the menu item "关于" opens it: checked against its own definition, opened
// twice, closed by its button and by its frame, its link, its icon (the program's), and the main
// window held still while it is open. Input goes through the window system's path, where a modal
// window blocks it.

#define QTEST_QPA_MOUSE_HANDLING

#include "definitionrows.h"
#include "mainwindowfixture.h"

#include "app/application.h"
#include "app/menucommands.h"
#include "app/startwindow.h"
#include "platform/controls/hyperlinkbox.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/statusbar.h"
#include "platform/forms/formwindow.h"
#include "search/enginetable.h"
#include "ui/aboutwindowdefinition.h"

#include "runtime/text.h"
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace tarnivo;
using tarnivo::qs;
using namespace Qt::StringLiterals;

namespace {

// QColor's three-argument constructor sets alpha to 255, so the result compares equal only to
// opaque colours.
QColor colour(Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The result is dereferenced unchecked by controlStandsAsDefined(), which is sound because its
// names are read from this same table.
const ControlDefinition *row(std::string_view name)
{
    return testing::definitionRow(aboutWindowDefinition(), name);
}

// Opaque pixels of this colour in what the widget draws, each channel within `tolerance`: the
// thin strokes of a small Song face never reach their full colour.
int pixelsOf(QWidget *widget, const QColor &wanted, int tolerance = 0)
{
    // grab() draws the widget and its children but not its siblings, so whatever overlaps it in
    // the window does not affect the count.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The condition adds 0 or 1. With (0, 0, 255) wanted and a tolerance of 48, a pixel
            // (40, 40, 210) counts, its channels being off by 40, 40 and 45, while (60, 60, 255)
            // does not.
            count += qAlpha(pixel) == 255 && qAbs(qRed(pixel) - wanted.red()) <= tolerance
                && qAbs(qGreen(pixel) - wanted.green()) <= tolerance && qAbs(qBlue(pixel) - wanted.blue()) <= tolerance;
        }
    }
    return count;
}

// One line per control with everything a user could see of it.
QStringList describe(FormWindow &window)
{
    QStringList lines;
    // Lines follow the definition's order, one per control even when no widget is found, so two
    // lists can be compared index by index.
    for (const ControlDefinition &control : aboutWindowDefinition().controls) {
        QWidget *widget = window.control(control.name);
        if (!widget) {
            lines << qs(control.name) + u" missing"_s;
            continue;
        }
        // Stays empty for a widget that is none of the three classes below; such a control is told
        // apart by its class, place and font alone.
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            text = button->text();
        else if (auto *link = qobject_cast<HyperlinkBox *>(widget))
            text = link->shownText() + u" -> "_s + link->target() + u" visited "_s + QString::number(link->visited());
        // Geometry is relative to the parent, which is why the line names the parent as well.
        const QRect place = widget->geometry();
        const QFontInfo font(widget->font());
        // Each arg() call fills the lowest-numbered markers still left, so the calls must keep the
        // order of the markers. The control's own text goes in with the last call, so a percent
        // sign followed by a digit in it is not taken for a marker.
        lines << u"%1 %2 in %3 at %4,%5 %6x%7 shown %8 enabled %9 focus %10 font %11 %12 colour %13 \"%14\""_s
                     .arg(qs(control.name), QString::fromLatin1(widget->metaObject()->className()),
                          widget->parentWidget()->objectName())
                     .arg(place.x())
                     .arg(place.y())
                     .arg(place.width())
                     .arg(place.height())
                     .arg(!widget->isHidden())
                     .arg(widget->isEnabled())
                     .arg(widget->focusPolicy())
                     .arg(font.family())
                     .arg(font.pixelSize())
                     .arg(widget->palette().color(QPalette::WindowText).name(), text);
    }
    return lines;
}

} // namespace

// One main window serves the whole run, while whileAboutIsOpen() opens a fresh About window for
// each check and hands it to a lambda. The QTest macros inside such a lambda return from the
// lambda only; the outer QVERIFY covers the opening itself, and code after it that relies on the
// inner checks must ask QTest::currentTestFailed(). Addresses opened by the link are collected in
// m_openedUrls through openUrl().
class AboutWindowTest final : public QObject, private testing::MainWindowFixture
{
    Q_OBJECT
public:
    explicit AboutWindowTest(Application &application) : m_application(application) { }

public Q_SLOTS:
    // The URL handler for http and https: a browser would open these.
    void openUrl(const QUrl &url) { m_openedUrls << url; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(openMainWindow(m_application));
        // The slot is given by name as a string, so renaming openUrl() would still compile but the
        // handler would no longer be reached. It has to stay an invokable slot.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    }

    // The handlers hold this object as their receiver, so they are taken off before it is
    // destroyed.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // QTest runs this before every test function and every data row, so the addresses seen in one
    // test do not include clicks made in an earlier one.
    void init() { m_openedUrls.clear(); }

    void controlStandsAsDefined_data()
    {
        QTest::addColumn<QString>("name");
        // newRow() reads a C string, so the names in the definition must be NUL-terminated.
        for (const ControlDefinition &control : aboutWindowDefinition().controls)
            QTest::newRow(control.name.data()) << qs(control.name);
    }

    // Opens the window once per control. The shared place and state checks come first, then the
    // font, then that each character has a glyph, and last what is particular to the kind of
    // control.
    void controlStandsAsDefined()
    {
        QFETCH(QString, name);
        const std::string utf8 = name.toStdString();
        // Both this reference and utf8 are captured by reference below; they stay valid because
        // the lambda runs before whileAboutIsOpen() returns.
        const ControlDefinition &definition = *row(utf8);
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            testing::verifyStandsAsDefined(about, definition);
            // A failed check in the helper returns from the helper only. Without this stop the
            // lines below would go on to use a widget that may not be there.
            if (QTest::currentTestFailed())
                return;
            QWidget *widget = about.control(utf8);

            // Fonts: the face asked for, the face it maps onto, the size; otherwise the GUI font.
            const QFont font = widget->font();
            // QFont reports what was asked for, QFontInfo what the system matched to it. Both are
            // checked, since a request can be right while a substitute face or size is drawn.
            if (definition.font) {
                QCOMPARE(font.family(), qs(definition.font->face));
                QCOMPARE(font.pixelSize(), definition.font->pixelHeight);
                QCOMPARE(int(font.weight()), definition.font->weight);
                QCOMPARE(font.fixedPitch(), definition.font->fixedPitch);
                QCOMPARE(QFontInfo(font).pixelSize(), definition.font->pixelHeight);
                if (definition.font->face == "宋体")
                    QVERIFY2(QFontInfo(font).family().contains(u"UMing"_s), qPrintable(QFontInfo(font).family()));
                // The decorative face is one brush face, whatever else is installed.
                if (definition.font->face == "汉鼎繁淡古")
                    QVERIFY2(QFontInfo(font).family().startsWith(u"AR PL UKai"_s),
                             qPrintable(QFontInfo(font).family()));
            } else {
                QCOMPARE(font, QApplication::font());
            }
            // Empty text passes the glyph loop untouched. The loop goes by UTF-16 units, so a
            // character outside the basic plane would be looked up as two separate halves.
            const QString text = qs(definition.text);
            const QFontMetrics metrics(font);
            for (const QChar character : text)
                QVERIFY2(character.isSpace() || metrics.inFont(character), qPrintable(QString(character)));

            // Each kind is cast to the class that should stand for it, so a control built as the
            // wrong class fails here even if its place is right.
            switch (definition.kind) {
            case ControlKind::Label:
            case ControlKind::TransparentLabel: {
                auto *label = qobject_cast<QLabel *>(widget);
                QVERIFY(label);
                QCOMPARE(label->text(), text);
                // Settled before the fit check below, which depends on it: wrapped text can only
                // run out of height, unwrapped text only out of width.
                QCOMPARE(label->wordWrap(), definition.wordWrap);
                // A transparent label lets what lies behind it show through.
                QCOMPARE(label->autoFillBackground(), definition.kind == ControlKind::Label);
                QCOMPARE(label->palette().color(QPalette::WindowText), colour(definition.textColour.value_or(Rgb{})));
                // The whole text fits the label: one line, or wrapped within its height.
                if (definition.wordWrap)
                    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                             qPrintable(QString::number(label->heightForWidth(label->width()))));
                else
                    QVERIFY2(metrics.horizontalAdvance(text) <= label->width(),
                             qPrintable(QString::number(metrics.horizontalAdvance(text))));
                // A label without text draws no strokes to look for, as with 标签4, and one without
                // a colour of its own has none to compare.
                if (definition.textColour && !text.isEmpty()) {
                    constexpr int kAntialiasing = 48;
                    QVERIFY(pixelsOf(label, colour(*definition.textColour), kAntialiasing) > 0);
                }
                break;
            }
            case ControlKind::Button: QCOMPARE(qobject_cast<QPushButton *>(widget)->text(), text); break;
            case ControlKind::HyperlinkBox: {
                // No caption: the box shows its target, in blue until it has been opened.
                auto *link = qobject_cast<HyperlinkBox *>(widget);
                QVERIFY(link);
                QCOMPARE(link->shownText(), qs(definition.target));
                QCOMPARE(link->target(), qs(definition.target));
                // Must hold on each opening, as a link visited in an earlier window is not to be
                // remembered.
                QVERIFY(!link->visited());
                // With no tolerance, at least one pixel must have the exact colour. Both colours
                // are dereferenced here, so a link's definition has to give the two of them.
                QVERIFY(pixelsOf(link, colour(*definition.textColour)) > 0);
                QCOMPARE(pixelsOf(link, colour(*definition.visitedColour)), 0);
                QVERIFY(metrics.horizontalAdvance(link->shownText()) <= link->width());
                break;
            }
            case ControlKind::PictureBox: {
                auto *box = qobject_cast<PictureBox *>(widget);
                QVERIFY(box);
                const QPixmap picture(qs(definition.picture));
                // A path that cannot be loaded gives a null pixmap. Checked first, so that two
                // null images cannot pass as equal in the next line.
                QVERIFY(!picture.isNull());
                QCOMPARE(box->picture().toImage(), picture.toImage());
                QCOMPARE(box->scaled(), definition.pictureScaled);
                break;
            }
            case ControlKind::Shape: {
                auto *shape = qobject_cast<QFrame *>(widget);
                QVERIFY(shape);
                // Frame::Rule is expected as a horizontal line; any other frame value is expected
                // as a panel.
                QCOMPARE(shape->frameShape(), definition.frame == Frame::Rule ? QFrame::HLine : QFrame::Panel);
                break;
            }
            // A control of a new kind added to the definition fails until it gets a case of its
            // own above.
            default: QFAIL("a kind the About window does not use");
            }
        }));
    }

    void windowAsDefined()
    {
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            QCOMPARE(about.windowTitle(), u"关于"_s);
            // Qt sets this attribute when an icon is set on the widget itself. Unset, windowIcon()
            // falls back to the application's icon, which showsTheProgramsIcon() relies on.
            QVERIFY(!about.testAttribute(Qt::WA_SetWindowIcon));
            QVERIFY(!about.menuBar());
            // The client area starts at the window's own top-left corner and has its full size, so
            // no menu bar or other strip takes room from it.
            QCOMPARE(about.clientArea()->geometry(), QRect(0, 0, 372, 275));
            QCOMPARE(about.size(), QSize(372, 275));
            // Modal with no owner.
            QVERIFY(!about.parentWidget());
            QCOMPARE(about.windowModality(), Qt::ApplicationModal);
            QCOMPARE(QApplication::activeModalWidget(), &about);

            // Only the banner's top-left 385 x 65 pixels lie in its box; the rule crosses the
            // whole width, over the banner's bottom row.
            const QRect banner = about.control("图片框1")->geometry();
            const QRect rule = about.control("外形框1")->geometry();
            // Client columns run from 0 to 371, so a right edge of 372 or more lies beyond the
            // last one, just as a negative left edge lies before the first.
            QVERIFY(rule.left() < 0 && rule.right() >= about.clientArea()->width());
            // QRect::bottom() is top + height - 1, the last row inside. For a box 65 high starting
            // at 0 that is row 64, the one probed next.
            QCOMPARE(rule.top(), banner.bottom());
            // childAt() gives the topmost visible child at a point, so these probes test the
            // drawing order where controls overlap.
            QCOMPARE(about.clientArea()->childAt(QPoint(200, 64)), about.control("外形框1"));
            // 标签2 is drawn over the lower part of 标签1; the title stands on the banner.
            QCOMPARE(about.clientArea()->childAt(QPoint(20, 100)), about.control("标签2"));
            QCOMPARE(about.clientArea()->childAt(QPoint(20, 85)), about.control("标签1"));
            QCOMPARE(about.clientArea()->childAt(QPoint(100, 30)), about.control("透明标签1"));
            QVERIFY(pixelsOf(about.control("图片框1"), QColor(0, 128, 0)) > 0);
            QVERIFY(qobject_cast<QLabel *>(about.control("标签4"))->text().isEmpty());
        }));
    }

    // With no icon of its own the window shows the program's, in its title bar and the task bar,
    // not the window system's generic one.
    void showsTheProgramsIcon()
    {
        const QImage programs = m_window->windowIcon().pixmap(32).toImage();
        // Ensures the comparison below is between two real pictures, not two empty ones.
        QVERIFY(!programs.isNull());
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            QVERIFY(!about.windowIcon().isNull());
            QCOMPARE(about.windowIcon().pixmap(32).toImage(), programs);
            // What an X window manager and task bar read; a Wayland compositor takes the icon
            // through the desktop entry instead.
            if (QGuiApplication::platformName() != u"xcb"_s)
                return;
            QProcess helper;
            helper.start(QStringLiteral(TARNIVO_XWINDOW), {u"icons"_s, QString::number(about.winId())});
            // Also false when the helper could not be started, so that case fails here instead of
            // at the exit code.
            QVERIFY(helper.waitForFinished(10000));
            const QString sizes = QString::fromLatin1(helper.readAllStandardOutput());
            QCOMPARE(helper.exitCode(), 0);
            QVERIFY2(sizes.contains(u"32x32"_s) && sizes.contains(u"48x48"_s), qPrintable(sizes));
        }));
    }

    void stackingOrderAsDefined()
    {
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            const auto controls = aboutWindowDefinition().controls;
            // Compares every pair of controls once. Qt paints later children over earlier ones, so
            // a control listed earlier in the definition must have the higher child index.
            for (std::size_t upper = 0; upper < controls.size(); ++upper) {
                for (std::size_t lower = upper + 1; lower < controls.size(); ++lower) {
                    QWidget *top = about.control(controls[upper].name);
                    QWidget *bottom = about.control(controls[lower].name);
                    // Child order only means something among siblings; a pair with different
                    // parents is left out.
                    if (top->parentWidget() != bottom->parentWidget())
                        continue;
                    const QObjectList siblings = top->parentWidget()->children();
                    QVERIFY2(siblings.indexOf(top) > siblings.indexOf(bottom),
                             qPrintable(qs(controls[upper].name) + u" under "_s + qs(controls[lower].name)));
                }
            }
        }));
    }

    void opensTwiceWithTheSameContent()
    {
        QStringList first;
        QImage firstLook;
        QPointer<FormWindow> firstWindow;
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            // Text and picture are both taken before the click below changes the link, so they
            // show the window as it opens.
            first = describe(about);
            firstLook = about.grab().toImage();
            firstWindow = &about;
            // Something to forget: the link turns navy once opened.
            QTest::mouseClick(about.control("超级链接框1"), Qt::LeftButton);
            QVERIFY(qobject_cast<HyperlinkBox *>(about.control("超级链接框1"))->visited());
        }));
        // The QPointer clears itself when the window is deleted. This shows that the second
        // opening builds a new window and does not show the old one again.
        QVERIFY(firstWindow.isNull());
        // Keeps the comparison of the two lists from passing because both are empty.
        QCOMPARE(first.size(), qsizetype(aboutWindowDefinition().controls.size()));

        QStringList second;
        QImage secondLook;
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            second = describe(about);
            secondLook = about.grab().toImage();
        }));
        QCOMPARE(second, first);
        QVERIFY(secondLook == firstLook);
    }

    void closes_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("返回") << true;
        QTest::newRow("frame") << false;
    }

    void closes()
    {
        QFETCH(bool, byButton);
        QPointer<FormWindow> window;
        bool hidden = false;
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            window = &about;
            // The first way clicks the control, the second closes the underlying QWindow, the
            // route a request from the window frame takes. Both must end the same way.
            if (byButton)
                QTest::mouseClick(about.control("按钮1"), Qt::LeftButton);
            else
                about.QWidget::windowHandle()->close();
            // Read while the window object still exists: closing hides it at once, and it is
            // deleted only after this lambda has finished.
            hidden = about.isHidden();
        }));
        QVERIFY(hidden);
        // Gone, and the command has returned.
        QVERIFY(window.isNull());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void linkOpensTheMakersAddress()
    {
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            auto *link = qobject_cast<HyperlinkBox *>(about.control("超级链接框1"));
            QTest::mouseClick(link, Qt::LeftButton);
            // Compared straight after the click with no waiting, so the handler must have run
            // within it, and exactly once.
            QCOMPARE(m_openedUrls, QList<QUrl>{QUrl(u"http://www.lumeca.com"_s)});
            // The visited state is drawn in navy.
            QVERIFY(link->visited());
            QVERIFY(pixelsOf(link, QColor(0, 0, 128)) > 0);
            QCOMPARE(pixelsOf(link, QColor(0, 0, 255)), 0);
        }));
    }

    void mainWindowTakesNoInputWhileOpen()
    {
        auto *query = qobject_cast<QLineEdit *>(m_window->control("编辑框1"));
        auto *bar = qobject_cast<StatusBar *>(m_window->control("状态条1"));
        QMenuBar *menus = m_window->menuBar();
        // The centre of the last menu's title, in the menu bar's own coordinates, which is what
        // mouseClick() expects.
        const QPoint helpMenu = menus->actionGeometry(menus->actions().constLast()).center();
        const QString before = query->text();
        query->setFocus();
        // Moves the cursor to the end without selecting, so a key that got through would lengthen
        // the text and not replace any of it.
        query->end(false);
        // A completion tick falls due while the About window is open.
        m_window->services().setIntProperty(ui::kCompletionTimer, Property::Period, 300);
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            QCOMPARE(QApplication::activeModalWidget(), &about);
            QTest::mouseClick(query, Qt::LeftButton);
            // Sent to the QWindow and not to the line edit, because a key sent straight to a
            // widget would skip the window system's path and with it the modal block.
            QTest::keyClick(m_window->QWidget::windowHandle(), Qt::Key_X);
            QCOMPARE(query->text(), before);
            QTest::mouseClick(menus, Qt::LeftButton, {}, helpMenu);
            QVERIFY(!QApplication::activePopupWidget());

            // The waiting macro runs the event loop until the tick has been handled. The four
            // checks after it look at what the tick leaves behind and that the About window is
            // still the active one.
            QTRY_COMPARE(bar->partText(ui::kStatusPart), qs(search::kSearchFinishedStatus));
            QVERIFY(!m_window->timer(ui::kCompletionTimer)->isActive());
            QVERIFY(m_window->control(ui::kSearchCurrentTabButton)->isEnabled());
            QVERIFY(m_window->control(ui::kStartPicture)->isHidden());
            QCOMPARE(QApplication::activeModalWidget(), &about);
        }));
        // Without this, a failure inside the lambda would be followed by input to a main window in
        // an unknown state.
        if (QTest::currentTestFailed())
            return;

        // Once it has gone, the same input reaches the main window.
        QTest::mouseClick(query, Qt::LeftButton);
        QTest::keyClick(m_window->QWidget::windowHandle(), Qt::Key_X);
        // Exactly one character more: the key sent while the window was open was dropped, not held
        // back and delivered later.
        QCOMPARE(query->text().size(), before.size() + 1);
        QTest::mouseClick(menus, Qt::LeftButton, {}, helpMenu);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // An open popup would grab the input that follows, so it is closed before the test ends.
        QApplication::activePopupWidget()->close();
    }

private:
    // Not owned. main() makes the application before the test object, so it is also destroyed
    // after it.
    Application &m_application;
    QList<QUrl> m_openedUrls;
};

// No page is loaded here; should one be, it goes to a closed local port.
int main(int argc, char **argv)
{
    // Qt WebEngine takes these flags from the environment when it starts up, so they must be set
    // before the application object is made.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", R"(--host-resolver-rules="MAP * 127.0.0.1:9")");
    Application application(argc, argv);
    AboutWindowTest test(application);
    // qExec() returns the number of failed tests, which makes the exit code zero only when all
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about.moc"
