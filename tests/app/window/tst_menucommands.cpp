// The main window's menu commands, chosen on the real window (and, where the order of runtime
// calls is the point, run over a recording runtime): tab selection, saving the current page,
// the maker's web site, the help text. Every host name leads to a local server.

#include "guitestmain.h"
#include "modaldialogwatch.h"

#include "definitionrows.h"

#include "app/application.h"
#include "app/helptext.h"
#include "app/mainwindowhandlers.h"
#include "app/menucommands.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "platform/controls/hyperlinkbox.h"
#include "platform/controls/statusbar.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "platform/web/webprofile.h"
#include "pngpicture.h"
#include "recordinghttpserver.h"
#include "recordingruntime.h"
#include "search/enginetable.h"
#include "search/searchcommands.h"
#include "ui/mainwindowunits.h"
#include "wirefixture.h"

#include "runtime/text.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

using namespace tarnivo;
using namespace tarnivo::testing;
using tarnivo::qs;
using namespace Qt::StringLiterals;
using tarnivo::testing::HttpResponse;
using tarnivo::testing::RecordingHttpServer;
using tarnivo::testing::RecordingRuntime;
using tarnivo::testing::ReservedPort;

namespace {

Handler boundHandler(std::string_view unit, Event event)
{
    for (const EventBinding &binding : definedMainWindow().bindings.bindings())
        if (binding.unit == unit && binding.event == event)
            return binding.handler;
    return nullptr;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MenuCommandsTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    MenuCommandsTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

public Q_SLOTS:
    // The URL handler for http and https: a browser would open these.
    void openUrl(const QUrl &url) { m_openedUrls << url; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen(m_port));
        QVERIFY(openMainWindow(m_application));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        // A request that is not accepted must not end up in the profile's own download folder.
        QVERIFY(m_defaultDownloads.isValid());
        m_application.profile()->setDownloadPath(m_defaultDownloads.path());
    }

    void cleanupTestCase()
    {
        WebProfile::setSaveLocationPrompt({});
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init() { m_openedUrls.clear(); }

    void pageItemSelectsItsTabOnly_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("tab");
        for (int tab = 0; tab < search::kEngineCount; ++tab) {
            const QString caption = qs(search::definedEngines()[std::size_t(tab)].caption);
            QTest::newRow(qPrintable(caption)) << caption << tab;
        }
    }

    void pageItemSelectsItsTabOnly()
    {
        QFETCH(QString, item);
        QFETCH(int, tab);
        const std::string unit = "页面/" + item.toStdString();

        // The command sets the current tab and does nothing else.
        const Handler handler = boundHandler(unit, Event::Select);
        QVERIFY(handler);
        RecordingRuntime recording;
        handler(recording);
        QCOMPARE(recording.calls(), QStringList{u"set 选择夹1 CurrentTab %1"_s.arg(tab)});

        // On the real window: start from another tab, then choose the item twice.
        QAction *action = m_window->menuItem("页面", item.toStdString());
        QVERIFY(action);
        auto *tabs = qobject_cast<TabControl *>(m_window->control(ui::kTabControl));
        tabs->setCurrentIndex(search::kTabCount - 1);
        const QStringList before = windowState();

        action->trigger();
        QCOMPARE(tabs->currentIndex(), tab);
        QVERIFY(!m_window->control(ui::kTabViews[std::size_t(tab)])->isHidden());
        QCOMPARE(windowState(), before);

        // The item of the tab already showing changes nothing.
        QSignalSpy changed(tabs, &TabControl::currentChanged);
        action->trigger();
        QCOMPARE(tabs->currentIndex(), tab);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(windowState(), before);
    }

    void searchItemsRunTheSearchCommands()
    {
        QVERIFY(boundHandler("搜索/搜本页", Event::Select) == &search::searchCurrentTab);
        QVERIFY(boundHandler("搜索/全搜", Event::Select) == &search::searchAll);
    }

    void saveCommandGoesToTheCurrentTabsView_data()
    {
        QTest::addColumn<int>("tab");
        for (int tab = 0; tab < search::kTabCount; ++tab)
            QTest::newRow(qPrintable(qs(ui::kTabViews[std::size_t(tab)]))) << tab;
    }

    void saveCommandGoesToTheCurrentTabsView()
    {
        // The current tab is read for every tab in turn; the view of the current one saves.
        QFETCH(int, tab);
        RecordingRuntime recording;
        recording.setIntValue(ui::kTabControl, Property::CurrentTab, tab);
        commands::saveCurrentPage(recording);
        QStringList expected;
        for (int each = 0; each < search::kTabCount; ++each) {
            expected << u"read 选择夹1 CurrentTab"_s;
            if (each == tab)
                expected << u"command %1 6"_s.arg(qs(ui::kTabViews[std::size_t(each)]));
        }
        QCOMPARE(recording.calls(), expected);
    }

    void savingWritesTheCompletePage_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suggestedName");
        // What a file name cannot hold becomes "_"; a page without a title has its address as its
        // title.
        QTest::newRow("百度") << 0 << u"存页: 第0页"_s << u"存页_ 第0页.html"_s;
        QTest::newRow("中搜") << 7 << u"中搜 <Marker>"_s << u"中搜 _Marker_.html"_s;
        QTest::newRow("Lumeca") << 9 << QString() << u"127.0.0.1_%1_save_9.html"_s.arg(m_server.port());
    }

    void savingWritesTheCompletePage()
    {
        QFETCH(int, tab);
        QFETCH(QString, title);
        QFETCH(QString, suggestedName);
        const QByteArray marker = "tarnivo-saved-marker-" + QByteArray::number(tab);
        const QByteArray path = "/save/" + QByteArray::number(tab);
        m_server.setResponse(path + "/dot.png", {200, "image/png", testing::pngPicture({4, 4})});
        m_server.setResponse(
            path,
            {200, "text/html; charset=utf-8",
             "<!DOCTYPE html><html><head>"
                 + (title.isNull() ? QByteArray() : "<title>" + title.toHtmlEscaped().toUtf8() + "</title>")
                 + "</head><body><p>" + marker + "</p><img src=\"" + path + "/dot.png\"></body></html>"});
        showPage(tab, path);
        if (QTest::currentTestFailed())
            return;

        QTemporaryDir chosenFolder;
        QVERIFY(chosenFolder.isValid());
        const QString chosen = QDir(chosenFolder.path()).filePath(QStringLiteral("page.html"));
        QStringList suggestions;
        WebProfile::setSaveLocationPrompt([&](const QString &suggested, bool wholePage) {
            suggestions << QFileInfo(suggested).fileName() + (wholePage ? u" whole"_s : u" single"_s);
            return chosen;
        });
        m_window->menuItem("文件", "保存当前页")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(suggestions.size(), 1, 10000);
        // The suggested name comes from the title, with what a file name cannot hold replaced.
        QCOMPARE(suggestions.first(), suggestedName + u" whole"_s);

        QTRY_VERIFY_WITH_TIMEOUT(readFile(chosen).contains(marker), 15000);
        // The complete format saves the page's resources beside it.
        const QString resources = QDir(chosenFolder.path()).filePath(QStringLiteral("page_files"));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(QDir(resources).filePath(QStringLiteral("dot.png"))),
                                  testing::pngPicture({4, 4}), 15000);
        QCOMPARE(QDir(m_defaultDownloads.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        WebProfile::setSaveLocationPrompt({});
    }

    void cancellingSavesNothing()
    {
        const QByteArray marker = "tarnivo-cancel-marker";
        m_server.setResponse("/cancel",
                             {200, "text/html; charset=utf-8",
                              "<html><head><title>Cancel</title></head><body>" + marker + "</body></html>"});
        showPage(3, "/cancel");
        if (QTest::currentTestFailed())
            return;

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        int prompts = 0;
        WebProfile::setSaveLocationPrompt([&](const QString &, bool) {
            ++prompts;
            return QString();
        });
        m_window->menuItem("文件", "保存当前页")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(prompts, 1, 10000);
        // Give a save that should not happen time to write.
        QTest::qWait(1500);
        QCOMPARE(prompts, 1);
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QCOMPARE(QDir(m_defaultDownloads.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

        // The view can still save afterwards: the cancelled request left nothing behind.
        const QString chosen = QDir(folder.path()).filePath(QStringLiteral("again.html"));
        WebProfile::setSaveLocationPrompt([&](const QString &, bool) {
            ++prompts;
            return chosen;
        });
        m_window->menuItem("文件", "保存当前页")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(readFile(chosen).contains(marker), 15000);
        QCOMPARE(prompts, 2);
        WebProfile::setSaveLocationPrompt({});
    }

    void savingAViewThatLoadedNothingDoesNothing()
    {
        // 一搜 never gets an address in this test: it may have set up its page, but shows none.
        auto *view = browserView(m_window->control("一搜"));
        QVERIFY(view->url().isEmpty());
        int prompts = 0;
        WebProfile::setSaveLocationPrompt([&](const QString &, bool) {
            ++prompts;
            return QString();
        });
        m_window->services().setIntProperty(ui::kTabControl, Property::CurrentTab, 8);
        m_window->menuItem("文件", "保存当前页")->trigger();
        QTest::qWait(500);
        QCOMPARE(prompts, 0);
        QVERIFY(view->url().isEmpty());
        WebProfile::setSaveLocationPrompt({});
    }

    void makersSiteGoesToTheDefaultBrowser()
    {
        RecordingRuntime recording;
        commands::openMakerSite(recording);
        QCOMPARE(recording.calls(), QStringList{u"shell open http://www.lumeca.com"_s});

        m_window->menuItem("帮助", "作者网站")->trigger();
        QCOMPARE(m_openedUrls, QList<QUrl>{QUrl(QStringLiteral("http://www.lumeca.com"))});
    }

    void advertLinkGoesToTheDefaultBrowser()
    {
        auto *link = qobject_cast<HyperlinkBox *>(m_window->control("超级链接框1"));
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(m_openedUrls, QList<QUrl>{QUrl(QStringLiteral("http://www.adlumeca.com"))});
    }

    void helpItemShowsTheHelpText()
    {
        // The panel's text without the blank lines that open it in the panel.
        RecordingRuntime recording;
        commands::showHelp(recording);
        const QString text = fromText(helpText()).mid(6);
        QVERIFY(text.startsWith(QStringLiteral("    在互联网中")));
        QCOMPARE(recording.calls(), QStringList{u"message 帮助内容 | "_s + text});

        QString shownTitle;
        QString shownText;
        bool modal = false;
        ModalDialogWatch<QMessageBox> poll;
        poll.start([&](QMessageBox *box) {
            shownTitle = box->windowTitle();
            shownText = box->text();
            modal = box->isModal();
            box->accept();
        });
        m_window->menuItem("帮助", "帮助内容")->trigger();
        QVERIFY(!poll.isActive());
        QCOMPARE(shownTitle, QStringLiteral("帮助内容"));
        QCOMPARE(shownText, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(modal);
    }

private:
    // What a menu item must leave alone: every view's address, the status texts, the timer,
    // the buttons and the start screen.
    QStringList windowState() const
    {
        QStringList state;
        for (std::string_view view : ui::kTabViews)
            state << qs(view) + u' ' + browserView(m_window->control(view))->url().toString();
        state << u"广告 "_s + browserView(m_window->control("广告"))->url().toString();
        auto *bar = qobject_cast<StatusBar *>(m_window->control("状态条1"));
        state << bar->partText(0) << bar->partText(1);
        state << u"timer %1"_s.arg(m_window->timer("时钟1")->isActive());
        for (const char *name : {"按钮1", "按钮2", "图片框1", "外形框2"}) {
            QWidget *widget = m_window->control(name);
            state << u"%1 shown %2 enabled %3"_s.arg(QString::fromUtf8(name))
                         .arg(!widget->isHidden())
                         .arg(widget->isEnabled());
        }
        return state;
    }

    // Loads a page of the local server into the view of `tab` and makes that tab current.
    void showPage(int tab, const QByteArray &path)
    {
        const std::string_view view = ui::kTabViews[std::size_t(tab)];
        auto *browser = browserView(m_window->control(view));
        QVERIFY(browser);
        const Text address = "http://127.0.0.1:" + QByteArray::number(m_server.port()) + path;
        QSignalSpy loaded(browser, &QWebEngineView::loadFinished);
        m_window->services().setTextProperty(view, Property::Address, address);
        QVERIFY(loaded.wait(15000));
        QCOMPARE(loaded.first().first().toBool(), true);
        m_window->services().setIntProperty(ui::kTabControl, Property::CurrentTab, tab);
    }

    QTemporaryDir m_defaultDownloads;
    QList<QUrl> m_openedUrls;
};

// Every host name resolves to the local server, whatever a page or command asks for; Qt WebEngine
// reads the flag once, so the port is reserved before the application exists.
TARNIVO_WIRE_TEST_MAIN(MenuCommandsTest)

#include "tst_menucommands.moc"
