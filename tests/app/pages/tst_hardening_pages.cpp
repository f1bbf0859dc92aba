// What pages may ask of the program. A link with a target, a window.open() call or a middle click
// opens the address in the system's default web browser, never in a window of ours and never on
// our own wire; only web addresses go there. A download asks where to save and writes nothing
// without the user's choice. Every item of a page's context menu does what it says.
// Pages come from a local recording server; HOME is a temporary folder, so that the download
// folder is one the test can search whole.

#include "guitestmain.h"
#include "recordinghttpserver.h"
#include "wirefixture.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "platform/web/webprofile.h"
#include "startup/chromiumflags.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QImage>
#include <QMenu>
#include <QMetaEnum>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>
#include <optional>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kDownloadBody = QByteArray("report of the quarter\n").repeated(5000);

const QByteArray kLinksPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>links</title>\n"
    "<style>a, button { display: block; margin: 8px; font-size: 20px; }</style></head><body>\n"
    "<a id=\"target\" href=\"http://elsewhere.example/target\" target=\"_blank\">target</a>\n"
    "<button id=\"open\" onclick=\"window.open('http://elsewhere.example/open')\">open</button>\n"
    "<button id=\"open-then-go\" onclick=\"var w = window.open(''); w.location.href = "
    "'http://elsewhere.example/later';\">later</button>\n"
    "<a id=\"plain\" href=\"http://elsewhere.example/middle\">middle</a>\n"
    "<a id=\"download\" href=\"/report.bin\">download</a>\n"
    "<button id=\"data\" onclick=\"window.open('data:text/html,hello')\">data</button>\n"
    "<button id=\"mailto\" onclick=\"window.open('mailto:someone@example.com')\">mailto</button>\n"
    "<a id=\"file\" href=\"file:///etc/hostname\" target=\"_blank\">file</a>\n"
    "<button id=\"empty\" onclick=\"window.open('')\">empty</button>\n"
    "</body></html>";

const QByteArray kMenuPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>menu</title>\n"
                             "<style>body > * { display: block; margin: 8px; font-size: 20px; }</style></head><body>\n"
                             "<a id=\"link\" href=\"http://elsewhere.example/linked\">linked</a>\n"
                             "<a id=\"mail\" href=\"mailto:someone@example.com\">mail</a>\n"
                             "<img id=\"picture\" src=\"/picture.png\" width=\"64\" height=\"64\">\n"
                             "<p id=\"text\">some chosen words</p>\n"
                             "<input id=\"field\" value=\"typed words\">\n"
                             "<div id=\"blank\" style=\"height: 200px\"></div>\n"
                             "</body></html>";

QByteArray picturePng()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class HardeningPagesTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    HardeningPagesTest(Application &application, ReservedPort &port, const QString &home)
        : WireFixture(application, port), m_home(home)
    { }

public Q_SLOTS:
    // Stands in for the system's default web browser.
    void openUrl(const QUrl &url) { m_opened << url; }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setResponse("/links.html", {200, "text/html; charset=utf-8", kLinksPage});
        m_server.setResponse("/menu.html", {200, "text/html; charset=utf-8", kMenuPage});
        m_server.setResponse("/picture.png", {200, "image/png", picturePng()});
        m_server.setResponse("/linked", {200, "text/plain", "linked"});
        m_server.setResponse("/report.bin",
                             {200,
                              "application/octet-stream",
                              kDownloadBody,
                              {{"Content-Disposition", R"(attachment; filename="report.bin")"}}});
        QDesktopServices::setUrlHandler(u"http"_s, this, "openUrl");
        QDesktopServices::setUrlHandler(u"https"_s, this, "openUrl");
        // Would any other address reach the system, it shows here too.
        for (const QString &scheme : {u"mailto"_s, u"file"_s, u"data"_s, u"about"_s})
            QDesktopServices::setUrlHandler(scheme, this, "openUrl");
        WebProfile::setSaveLocationPrompt([this](const QString &suggested, bool wholePage) {
            m_prompts << suggested;
            m_wholePage = wholePage;
            return m_choice;
        });
        QVERIFY(openOnTheWire());
        m_view = browserView(m_window->control("百度"));
        QVERIFY(m_tabs && m_view);
        m_tabs->setCurrentIndex(0);
        QVERIFY(m_view->isVisible());
    }

    void cleanupTestCase()
    {
        for (const QString &scheme : {u"http"_s, u"https"_s, u"mailto"_s, u"file"_s, u"data"_s, u"about"_s})
            QDesktopServices::unsetUrlHandler(scheme);
        WebProfile::setSaveLocationPrompt({});
    }

    void init()
    {
        m_opened.clear();
        m_prompts.clear();
        loadLinksPage();
    }

    void newWindowGoesToTheDefaultBrowser_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::addColumn<bool>("addressToCome"); // the new window may still be sent an address
        const auto elsewhere = [](const QString &path) {
            return QList<QUrl>{QUrl(u"http://elsewhere.example/"_s + path)};
        };
        QTest::newRow("link with a target") << u"target"_s << int(Qt::LeftButton) << elsewhere(u"target"_s) << false;
        QTest::newRow("window.open") << u"open"_s << int(Qt::LeftButton) << elsewhere(u"open"_s) << false;
        QTest::newRow("window.open, then an address")
            << u"open-then-go"_s << int(Qt::LeftButton) << elsewhere(u"later"_s) << false;
        QTest::newRow("middle click on a link")
            << u"plain"_s << int(Qt::MiddleButton) << elsewhere(u"middle"_s) << false;
        // Only web addresses leave the program.
        QTest::newRow("window.open of data:") << u"data"_s << int(Qt::LeftButton) << QList<QUrl>() << false;
        QTest::newRow("window.open of mailto:") << u"mailto"_s << int(Qt::LeftButton) << QList<QUrl>() << false;
        QTest::newRow("link to file: with a target") << u"file"_s << int(Qt::LeftButton) << QList<QUrl>() << false;
        QTest::newRow("window.open with no address") << u"empty"_s << int(Qt::LeftButton) << QList<QUrl>() << true;
    }

    void newWindowGoesToTheDefaultBrowser()
    {
        QFETCH(QString, element);
        QFETCH(int, button);
        QFETCH(QList<QUrl>, opened);
        QFETCH(bool, addressToCome);
        const QWidgetList windowsBefore = QApplication::topLevelWidgets();
        const QList<QWebEnginePage *> pagesBefore = m_view->findChildren<QWebEnginePage *>();
        m_server.clearRequests();

        clickElement(element, Qt::MouseButton(button));
        if (!opened.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!m_opened.isEmpty(), 10000);
        // A while longer: nothing else opens, and the address never reaches our own wire.
        QTest::qWait(1000);
        QCOMPARE(m_opened, opened);
        for (const RecordedRequest &request : m_server.requests())
            QVERIFY2(request.host() != "elsewhere.example", request.requestLine().constData());
        // No window of ours; a page that stood in for the new one is gone again, at the latest once
        // the view loads something else.
        if (addressToCome) {
            QCOMPARE(m_view->findChildren<QWebEnginePage *>().size(), pagesBefore.size() + 1);
            loadLinksPage();
        }
        QCOMPARE(QApplication::topLevelWidgets(), windowsBefore);
        QTRY_COMPARE(m_view->findChildren<QWebEnginePage *>(), pagesBefore);
        // The view itself stays where it was.
        QCOMPARE(m_view->url(), QUrl(u"http://pages.example/links.html"_s));
    }

    void downloadAsksWhereToSave_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("cancelled") << false;
        QTest::newRow("place chosen") << true;
    }

    void downloadAsksWhereToSave()
    {
        QFETCH(bool, chosen);
        const QString downloads = QDir(m_home).filePath(u"Downloads"_s);
        const QString place = QDir(m_home).filePath(u"chosen/report of the quarter.bin"_s);
        QVERIFY(QDir().mkpath(QFileInfo(place).absolutePath()));
        m_choice = chosen ? place : QString();

        clickElement(u"download"_s, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts.size(), 1, 10000);
        // HOME has no download folder: the dialog starts in HOME, and none is made.
        QCOMPARE(m_prompts.first(), QDir(m_home).filePath(u"report.bin"_s));
        QVERIFY(!QFileInfo::exists(downloads));
        QVERIFY(!m_wholePage);
        if (chosen) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(place).size() == kDownloadBody.size(), kLoadTimeout);
            QFile file(place);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), kDownloadBody);
        }
        // Nothing else anywhere under HOME, partial files included, a while later too.
        QTest::qWait(1500);
        QCOMPARE(filesUnder(m_home), chosen ? QStringList{place} : QStringList());
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_view->url(), QUrl(u"http://pages.example/links.html"_s));
        if (chosen)
            QVERIFY(QFile::remove(place));
    }

    // What a page writes to its console is the page's business, not the terminal's: the
    // engines' own scripts report errors of theirs all the time.
    void pageConsoleStaysOffTheTerminal()
    {
        static QStringList said;
        said.clear();
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                said << message;
                if (previous)
                    previous(type, context, message);
            });
        m_server.setResponse("/console.html",
                             {200, "text/html; charset=utf-8",
                              "<script>console.error('console-marker error');"
                              "console.warn('console-marker warning');"
                              "console.log('console-marker log');"
                              "document.title = 'written';</script>"});
        QSignalSpy loaded(m_view, &BrowserView::loadFinished);
        m_window->services().setTextProperty("百度", Property::Address, "http://pages.example/console.html");
        QVERIFY(loaded.wait(kLoadTimeout));
        QTRY_COMPARE(m_view->title(), u"written"_s);
        QTest::qWait(300); // the console's messages come from the page's process, after its script ran
        qInstallMessageHandler(previous);
        QVERIFY2(said.filter(u"console-marker"_s).isEmpty(), qPrintable(said.join(u'\n')));
    }

    // Every item of a page's context menu does what it says, or is not offered: on the page, a
    // link (a web address and another kind), a picture, chosen text and an edit field. Each item
    // the menu offers is chosen with the mouse in a menu of its own, on the page loaded afresh.
    void contextMenuItemsDoWhatTheySay_data()
    {
        QTest::addColumn<QString>("element"); // right-clicked
        QTest::addColumn<QString>("chosen");  // what is chosen in the page first, by script
        QTest::newRow("page") << u"blank"_s << QString();
        QTest::newRow("link") << u"link"_s << QString();
        QTest::newRow("mailto: link") << u"mail"_s << QString();
        QTest::newRow("picture") << u"picture"_s << QString();
        QTest::newRow("chosen text") << u"text"_s
                                     << u"getSelection().selectAllChildren(document.getElementById('text'))"_s;
        QTest::newRow("edit field") << u"field"_s << u"document.getElementById('field').focus()"_s;
        QTest::newRow("edit field, its text chosen") << u"field"_s << u"document.getElementById('field').select()"_s;
    }

    void contextMenuItemsDoWhatTheySay()
    {
        QFETCH(QString, element);
        QFETCH(QString, chosen);
        m_choice.clear();
        QStringList offered;
        {
            QMenu *menu = openContextMenu(element, chosen);
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                if (action->isVisible() && !action->isSeparator() && action->isEnabled())
                    offered << actionName(action);
            }
            menu->close();
        }
        QVERIFY(!offered.isEmpty());
        for (const QString &name : std::as_const(offered)) {
            QClipboard *clipboard = QApplication::clipboard();
            clipboard->setText(u"pasted words"_s);
            m_opened.clear();
            m_prompts.clear();
            m_server.clearRequests();
            QMenu *menu = openContextMenu(element, chosen);
            QVERIFY2(menu, qPrintable(name));
            QAction *item = nullptr;
            for (QAction *action : menu->actions())
                item = actionName(action) == name ? action : item;
            QVERIFY2(item, qPrintable(name));
            // With the mouse, as a user chooses it.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            QTRY_VERIFY(!menu->isVisible());
            const QString what = element + u": "_s + name + u" ("_s + item->text() + u")"_s;
            const QUrl link(element == u"mail"_s ? u"mailto:someone@example.com"_s
                                                 : u"http://elsewhere.example/linked"_s);
            const auto sayWhich = qScopeGuard([&what] {
                if (QTest::currentTestFailed())
                    qWarning("the item was %s", qPrintable(what));
            });
            if (name == u"Back"_s) {
                QTRY_COMPARE(m_view->url(), QUrl(u"http://pages.example/links.html"_s));
            } else if (name == u"Reload"_s) {
                QTRY_VERIFY_WITH_TIMEOUT(requestedPaths().contains(u"/menu.html"_s), kLoadTimeout);
            } else if (name == u"SavePage"_s) {
                QTRY_COMPARE_WITH_TIMEOUT(m_prompts.size(), 1, 10000);
                QVERIFY(m_wholePage);
            } else if (name == u"OpenLinkInNewTab"_s || name == u"OpenLinkInNewWindow"_s) {
                QTRY_COMPARE(m_opened, QList<QUrl>{link});
            } else if (name == u"DownloadLinkToDisk"_s || name == u"DownloadImageToDisk"_s) {
                QTRY_COMPARE_WITH_TIMEOUT(m_prompts.size(), 1, 10000);
                QVERIFY2(m_prompts.first().contains(element == u"link"_s ? u"linked"_s : u"picture"_s),
                         qPrintable(m_prompts.first()));
                QVERIFY(!m_wholePage);
            } else if (name == u"CopyLinkToClipboard"_s) {
                QTRY_COMPARE(clipboard->text(),
                             element == u"link"_s ? u"http://elsewhere.example/linked"_s
                                                  : u"mailto:someone@example.com"_s);
            } else if (name == u"CopyImageUrlToClipboard"_s) {
                QTRY_COMPARE(clipboard->text(), u"http://pages.example/picture.png"_s);
            } else if (name == u"CopyImageToClipboard"_s) {
                QTRY_COMPARE(clipboard->image().size(), QSize(64, 64));
            } else if (name == u"Copy"_s) {
                QTRY_COMPARE(clipboard->text(), element == u"text"_s ? u"some chosen words"_s : u"typed words"_s);
            } else if (name == u"Cut"_s) {
                QTRY_COMPARE(clipboard->text(), u"typed words"_s);
                QTRY_COMPARE(fieldValue(), QString());
            } else if (name == u"Paste"_s || name == u"PasteAndMatchStyle"_s) {
                QTRY_VERIFY2(fieldValue().contains(u"pasted words"_s), qPrintable(fieldValue()));
            } else if (name == u"SelectAll"_s) {
                QTRY_COMPARE(evaluate(u"(f => f.value.substring(f.selectionStart, f.selectionEnd))"
                                      u"(document.getElementById('field'))"_s),
                             u"typed words"_s);
            } else {
                QFAIL(qPrintable(u"offered, and nothing comes of it: "_s + what));
            }
        }
    }

private:
    // The page's action an item of the view's context menu stands for, by its name.
    QString actionName(QAction *action) const
    {
        const QMetaEnum actions = QMetaEnum::fromType<QWebEnginePage::WebAction>();
        for (int index = 0; index < actions.keyCount(); ++index) {
            const int value = actions.value(index);
            if (value >= 0 && value < QWebEnginePage::WebActionCount
                && m_view->pageAction(QWebEnginePage::WebAction(value)) == action)
                return QString::fromLatin1(actions.key(index));
        }
        return action->text();
    }

    // The menu page, reached from the links page (so that there is a page to go back to), with
    // `chosen` run in it, and the context menu of its element.
    QMenu *openContextMenu(const QString &element, const QString &chosen)
    {
        loadLinksPage();
        QSignalSpy loaded(m_view, &BrowserView::loadFinished);
        m_window->services().setTextProperty("百度", Property::Address, "http://pages.example/menu.html");
        if (!loaded.wait(kLoadTimeout) || !loaded.last().first().toBool())
            return nullptr;
        // The picture is drawn once it has arrived.
        if (evaluate(u"document.getElementById('picture').complete && 'ready'"_s) != u"ready"_s)
            return nullptr;
        if (!chosen.isEmpty())
            evaluate(chosen + u"; 'done'"_s);
        clickElement(element, Qt::RightButton);
        QMenu *menu = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            menu = m_view->findChild<QMenu *>();
            return menu && menu->isVisible();
        });
        return shown ? menu : nullptr;
    }

    QString fieldValue() { return evaluate(u"document.getElementById('field').value"_s); }

    // What a script in the page gives, as text.
    QString evaluate(const QString &script)
    {
        const auto result = std::make_shared<std::optional<QString>>();
        m_view->page()->runJavaScript(script, [result](const QVariant &value) { *result = value.toString(); });
        if (!QTest::qWaitFor([&] { return result->has_value(); }, kLoadTimeout))
            return {};
        return result->value_or(QString());
    }

    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const RecordedRequest &request : m_server.requests())
            paths << QString::fromLatin1(request.path());
        return paths;
    }

    void loadLinksPage()
    {
        QSignalSpy loaded(m_view, &BrowserView::loadFinished);
        m_window->services().setTextProperty("百度", Property::Address, "http://pages.example/links.html");
        QVERIFY(loaded.wait(kLoadTimeout));
        QVERIFY(loaded.last().first().toBool());
        // The page draws through its own widget, which takes the mouse.
        QTRY_VERIFY(m_view->focusProxy() && m_view->focusProxy()->isVisible());
    }

    // Clicks the middle of the element with the mouse, as a user does: a page may open windows
    // only on a user's gesture.
    void clickElement(const QString &id, Qt::MouseButton button)
    {
        std::optional<QPoint> centre;
        const QString script = uR"((function() {
            const element = document.getElementById('%1');
            element.scrollIntoView();
            const box = element.getBoundingClientRect();
            return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]; })())"_s.arg(id);
        m_view->page()->runJavaScript(script, [&centre](const QVariant &result) {
            const QVariantList point = result.toList();
            if (point.size() == 2)
                centre = QPoint(point[0].toInt(), point[1].toInt());
        });
        QTRY_VERIFY(centre);
        QTest::mouseClick(m_view->focusProxy(), button, Qt::NoModifier, *centre);
    }

    const QString m_home;
    BrowserView *m_view = nullptr;
    QList<QUrl> m_opened;
    QStringList m_prompts;
    bool m_wholePage = false;
    QString m_choice;
};

int main(int argc, char **argv)
{
    // The download folder lies under HOME; the test owns all of it.
    const OwnHome home;
    ReservedPort port;
    mapEveryHostOnto(port);
    Application application(argc, argv);
    HardeningPagesTest test(application, port, home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hardening_pages.moc"
