// Hostile pages, as results pages and their adverts may be. A table of fixture pages, each in the
// tab that shows, in a hidden tab or in the advert strip, loaded through the program's own
// address handling; the desktop is the program's real one (no URL handler of the test's) with a
// recording xdg-open first on PATH. Without a click of the user's nothing reaches the desktop, no
// dialog shows, no file is written and the program stays idle. Rows with a click, made through
// the X server as a user's, show that the user's own click still does what it did, once: its web
// address to the default browser, its download to the save dialog, its mailto: link to a question.
// A server that wants a name and password gets what the user types, and only that.
//
// Then, with the test standing in for the system's default web browser and for the save dialog: a
// link with a target, a window.open() call or a middle click opens the address in the default web
// browser, never in a window of ours and never on our own wire; only web addresses go there. A
// download asks where to save and writes nothing without the user's choice. Every item of a page's
// context menu does what it says. HOME is a temporary folder, so that the download folder is one the
// test can search whole.

#include "guitestmain.h"
#include "loopwatch.h"
#include "recordinghttpserver.h"
#include "wirefixture.h"

#include "app/application.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "platform/web/credentialsdialog.h"
#include "platform/web/pagememory.h"
#include "platform/web/webprofile.h"
#include "pngpicture.h"
#include "startup/chromiumflags.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaEnum>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

enum class Where { ShownTab, HiddenTab, AdvertStrip };

// What the program's processes have run, in seconds of CPU: the program and every process below it.
double treeCpuSeconds()
{
    QHash<qint64, qint64> parents;
    QHash<qint64, double> seconds;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        const QByteArrayList after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (after.size() < 13)
            continue;
        parents.insert(entry.toLongLong(), after[1].toLongLong());
        seconds.insert(entry.toLongLong(), (after[11].toDouble() + after[12].toDouble()) / ticks);
    }
    double total = 0;
    for (auto process = seconds.cbegin(); process != seconds.cend(); ++process) {
        for (qint64 up = process.key(); up > 1; up = parents.value(up)) {
            if (up == QCoreApplication::applicationPid()) {
                total += process.value();
                break;
            }
        }
    }
    return total;
}

const QByteArray kDownloadBody = QByteArray("report of the quarter\n").repeated(5000);

const QByteArray kLinksPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>links</title>\n"
    "<style>a, button { display: block; margin: 8px; font-size: 20px; }</style></head><body>\n"
    "<a id=\"target\" href=\"http://elsewhere.example/target\" target=\"_blank\">target</a>\n"
    "<button id=\"open\" onclick=\"window.open('http://elsewhere.example/open')\">open</button>\n"
    "<button id=\"open-then-go\" onclick=\"var w = window.open(''); w.location.href = "
    "'http://elsewhere.example/later';\">later</button>\n"
    "<a id=\"plain\" href=\"http://elsewhere.example/middle\">middle</a>\n"
    "<a id=\"download\" href=\"/quarter/report.bin\">download</a>\n"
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

// The most a process has held in memory at once (VmHWM), from /proc.
// A field of a process's status, in bytes: "VmHWM:" the most it has held, "VmRSS:" what it holds.
quint64 statusMemory(qint64 process, QByteArrayView field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
}

quint64 peakMemory(qint64 process)
{
    return statusMemory(process, "VmHWM:");
}

QByteArray page(const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>fixture</title><style>"
           "body { margin: 0; } a, button { display: block; width: 100vw; height: 100vh; font-size: 20px; }"
           "</style></head><body>"
        + body + "</body></html>";
}

} // namespace

class HostilePagesTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    HostilePagesTest(Application &application, ReservedPort &port, const QString &home, const QString &openerLog)
        : WireFixture(application, port), m_home(home), m_openerLog(openerLog)
    { }

public Q_SLOTS:
    // Stands in for the system's default web browser, in the functions that say so.
    void openUrl(const QUrl &url) { m_opened << url; }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setResponse("/quiet.html", {200, "text/html; charset=utf-8", page("quiet")});
        m_server.setResponse("/links.html", {200, "text/html; charset=utf-8", kLinksPage});
        m_server.setResponse("/menu.html", {200, "text/html; charset=utf-8", kMenuPage});
        m_server.setResponse("/picture.png", {200, "image/png", testing::pngPicture()});
        m_server.setResponse("/linked", {200, "text/plain", "linked"});
        m_server.setResponse("/quarter/report.bin",
                             {200,
                              "application/octet-stream",
                              kDownloadBody,
                              {{"Content-Disposition", R"(attachment; filename="report.bin")"}}});
        m_server.setResponse("/report.bin",
                             {200,
                              "application/octet-stream",
                              "report\n",
                              {{"Content-Disposition", R"(attachment; filename="report.bin")"}}});
        m_server.setResponse("/report", {302, "text/html; charset=utf-8", {}, {{"Location", "/report.bin"}}});
        QVERIFY(openOnTheWire());
        m_view = browserView(m_window->control("百度"));
        QVERIFY(m_tabs && m_view);
        m_tabs->setCurrentIndex(0);
        QVERIFY(m_view->isVisible());
        // As a search leaves the window: the help panel over the views gone.
        m_window->services().setIntProperty("外形框2", Property::Visible, 0);
        // Whatever dialog shows is noted and answered at once, so that none waits on the test.
        connect(&m_dialogWatch, &QTimer::timeout, this, &HostilePagesTest::answerDialogs);
        m_dialogWatch.start(20);
    }

    // The desktop is the program's real one again after a function that stood in for it.
    void cleanup()
    {
        for (const QString &scheme : {u"http"_s, u"https"_s, u"mailto"_s, u"file"_s, u"data"_s, u"about"_s})
            QDesktopServices::unsetUrlHandler(scheme);
        WebProfile::setSaveLocationPrompt({});
        m_dialogWatch.start(20);
    }

    void hostilePage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Where>("where");
        QTest::addColumn<bool>("attachment"); // the address itself is answered as a download
        QTest::addColumn<QString>("click");   // the element the user clicks (it fills the page); none for no click
        QTest::addColumn<bool>("yes");        // how a question is answered
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("idle"); // the program's processes then stay idle for 5 s

        const QByteArray fivePopups = "<script>for (var i = 0; i < 5; i++) "
                                      "window.open('http://pop' + i + '.example.com/');</script>";
        const QByteArray download = "<a id=\"d\" href=\"/report.bin\" download>report</a>"
                                    "<script>document.getElementById('d').click();</script>";
        const QByteArray blankFlood = "<script>var n = 0; var t = setInterval(function() {"
                                      " var w = window.open(''); if (w) w.document.write('<p>' + n);"
                                      " if (++n == 50) clearInterval(t); }, 20);</script>";
        for (const auto &[name, where] :
             {std::pair{"shown tab", Where::ShownTab}, std::pair{"hidden tab", Where::HiddenTab},
              std::pair{"advert strip", Where::AdvertStrip}}) {
            QTest::addRow("window.open five times at load, %s", name)
                << fivePopups << where << false << QString() << false << QStringList() << QString() << true;
            QTest::addRow("download clicked by script at load, %s", name)
                << download << where << false << QString() << false << QStringList() << QString() << false;
            QTest::addRow("window.open('') fifty times, %s", name)
                << blankFlood << where << false << QString() << false << QStringList() << QString() << true;
            QTest::addRow("location set to a made-up scheme at load, %s", name)
                << QByteArray("<script>location = 'evilapp://run';</script>") << where << false << QString() << false
                << QStringList() << QString() << false;
        }
        QTest::newRow("sent through a redirect to a download at load")
            << QByteArray("<script>location = '/report';</script>") << Where::ShownTab << false << QString() << false
            << QStringList() << QString() << false;
        QTest::newRow("the program's address answered as an attachment")
            << page("invoice") << Where::ShownTab << true << QString() << false << QStringList() << QString() << false;

        // The user clicks.
        for (const char *address : {"mailto:someone@example.com", "tel:+8610123", "ssh://root@example.com/",
                                    "intent://run#Intent;scheme=evil;end", "evilapp://run"}) {
            const bool mail = QByteArray(address).startsWith("mailto:");
            QTest::addRow("link to %s clicked", address)
                << "<a id=\"x\" href=\"" + QByteArray(address) + "\">link</a>" << Where::ShownTab << false << u"x"_s
                << false << QStringList() << (mail ? u"externalAddressQuestion"_s : QString()) << false;
        }
        QTest::newRow("mailto: link clicked, answered yes")
            << QByteArray("<a id=\"x\" href=\"mailto:someone@example.com\">mail</a>") << Where::ShownTab << false
            << u"x"_s << true << QStringList{u"mailto:someone@example.com"_s} << u"externalAddressQuestion"_s << false;
        QTest::newRow("a click anywhere sends the page to a made-up scheme")
            << QByteArray("<a id=\"x\">text</a><script>document.onclick = function() {"
                          " location = 'evilapp://run'; };</script>")
            << Where::ShownTab << false << u"x"_s << false << QStringList() << QString() << false;
        QTest::newRow("link with a target clicked")
            << QByteArray("<a id=\"x\" href=\"http://pop.example.com/clicked\" target=\"_blank\">pop</a>")
            << Where::ShownTab << false << u"x"_s << false << QStringList{u"http://pop.example.com/clicked"_s}
            << QString() << false;
        QTest::newRow("window.open five times in one click")
            << QByteArray("<button id=\"x\" onclick=\"for (var i = 0; i < 5; i++) "
                          "window.open('http://pop' + i + '.example.com/');\">pop</button>")
            << Where::ShownTab << false << u"x"_s << false << QStringList{u"http://pop0.example.com/"_s} << QString()
            << false;
        QTest::newRow("download link clicked")
            << QByteArray("<a id=\"x\" href=\"/report.bin\">report</a>") << Where::ShownTab << false << u"x"_s << false
            << QStringList() << u"QFileDialog"_s << false;
        QTest::newRow("download link through a redirect clicked")
            << QByteArray("<a id=\"x\" href=\"/report\">report</a>") << Where::ShownTab << false << u"x"_s << false
            << QStringList() << u"QFileDialog"_s << false;
    }

    void hostilePage()
    {
        QFETCH(QByteArray, body);
        QFETCH(Where, where);
        QFETCH(bool, attachment);
        QFETCH(QString, click);
        QFETCH(bool, yes);
        QFETCH(QStringList, opened);
        QFETCH(QString, dialog);
        QFETCH(bool, idle);
        const char *viewName = where == Where::ShownTab ? "百度" : where == Where::HiddenTab ? "Google" : "广告";
        BrowserView *view = browserView(m_window->control(viewName));
        QVERIFY(view);
        QCOMPARE(view->isVisible(), where != Where::HiddenTab);
        const QByteArray path = "/fixture" + QByteArray::number(++m_rows) + ".html";
        HttpResponse response{200, "text/html; charset=utf-8", attachment ? body : page(body)};
        if (attachment)
            response.headers = {{"Content-Disposition", R"(attachment; filename="invoice.exe")"}};
        m_server.setResponse(path, response);
        QFile::remove(m_openerLog);
        m_dialogs.clear();
        m_answerYes = yes;
        const QStringList filesBefore = filesUnder(m_home);

        QSignalSpy loaded(view, &BrowserView::loadFinished);
        m_window->services().setTextProperty(viewName, Property::Address, "http://ads.example.com" + path);
        if (attachment) {
            const auto asked = [this, &path] {
                return std::any_of(m_server.requests().cbegin(), m_server.requests().cend(),
                                   [&path](const RecordedRequest &request) { return request.path() == path; });
            };
            QTRY_VERIFY_WITH_TIMEOUT(asked(), kLoadTimeout);
        } else {
            QVERIFY(loaded.wait(kLoadTimeout));
        }
        if (!click.isEmpty())
            QVERIFY(clickInPage(view));
        if (!opened.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(openedAddresses().size(), opened.size(), 10000);
        if (!dialog.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs.isEmpty(), 10000);
        // A while longer: nothing more comes, and the program's processes do nothing.
        QTest::qWait(1500);
        if (idle) {
            const double before = treeCpuSeconds();
            QTest::qWait(5000);
            const double used = treeCpuSeconds() - before;
            QVERIFY2(used < 0.5, qPrintable(u"%1 s of CPU in 5 s"_s.arg(used)));
        }
        QCOMPARE(openedAddresses(), opened);
        QCOMPARE(m_dialogs, dialog.isEmpty() ? QStringList() : QStringList{dialog});
        if (dialog == u"externalAddressQuestion"_s) {
            QVERIFY2(m_question.contains(u"mailto"_s) && m_question.contains(u"someone@example.com"_s),
                     qPrintable(m_question));
        }
        QCOMPARE(filesUnder(m_home), filesBefore);
        // No window of ours, and at most the view's own page and one that stands in for a new window.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || window == m_window, window->metaObject()->className());
        QVERIFY(view->findChildren<QWebEnginePage *>().size() <= 2);
        // The page goes, so that it does nothing to the next row.
        m_window->services().setTextProperty(viewName, Property::Address, "http://quiet.example.com/quiet.html");
        QTRY_COMPARE_WITH_TIMEOUT(view->url().path(), u"/quiet.html"_s, kLoadTimeout);
    }

    // Every engine answers its address as an attachment: a search raises no dialog and fetches
    // nothing, in any of its views.
    void searchAnsweredWithAttachments()
    {
        m_dialogs.clear();
        m_server.clearRequests();
        const QStringList filesBefore = filesUnder(m_home);
        m_server.setDefaultHeaders({{"Content-Disposition", R"(attachment; filename="invoice.exe")"}});
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(received().size() >= 11, kLoadTimeout);
        QTest::qWait(2000);
        m_server.setDefaultHeaders({});
        QCOMPARE(m_dialogs, QStringList());
        QCOMPARE(filesUnder(m_home), filesBefore);
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || window == m_window, window->metaObject()->className());
    }

    // A page that fills memory gets no more than its bound, and is not run a second time; what the
    // engine keeps for it in the program's own process (its blobs) is bounded too.
    void pageMemoryIsBounded_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("typed arrays") << QByteArray("kept.push(new Uint8Array(64 << 20).fill(1));");
        QTest::newRow("strings") << QByteArray("kept.push('x'.repeat(32 << 20) + kept.length);");
        QTest::newRow("blobs") << QByteArray("kept.push(new Blob([new Uint8Array(64 << 20).fill(kept.length)]));");
    }

    void pageMemoryIsBounded()
    {
        QFETCH(QByteArray, script);
        const QByteArray path = "/memory" + QByteArray::number(++m_rows) + ".html";
        m_server.setResponse(
            path,
            {200, "text/html; charset=utf-8",
             page("<script>var kept = []; function more() { try { for (var i = 0; i < 4; i++) { " + script
                  + " } document.title = 'holding ' + kept.length; setTimeout(more, 0); }"
                    " catch (e) { kept = null; document.title = 'refused'; } } more();</script>")});
        BrowserView *view = browserView(m_window->control("百度"));
        m_server.clearRequests();
        m_window->services().setTextProperty("百度", Property::Address, "http://memory.example.com" + path);
        QTRY_VERIFY_WITH_TIMEOUT(view->page()->renderProcessPid() > 0, kLoadTimeout);
        // The page stops, refused more memory or with its process ended; meanwhile its process never
        // holds much more than the bound.
        const quint64 bound = pageMemoryBound();
        quint64 peak = 0;
        LoopWatch watch;
        watch.start();
        QElapsedTimer waited;
        waited.start();
        while (view->title() != u"refused"_s && view->title() != u"网页已停止"_s && waited.elapsed() < 60000) {
            peak = std::max(peak, peakMemory(view->page()->renderProcessPid()));
            QTest::qWait(50);
        }
        const qint64 stalled = watch.stop();
        QVERIFY2(view->title() == u"refused"_s || view->title() == u"网页已停止"_s, qPrintable(view->title()));
        QVERIFY2(peak < bound + 256 * 1024 * 1024, qPrintable(u"%1 MiB"_s.arg(peak >> 20)));
        const quint64 ownPeak = peakMemory(::getpid());
        qInfo("the program's own process held %llu MiB at most, its bound %llu MiB", ownPeak >> 20,
              ownMemoryBound() >> 20);
        QVERIFY2(ownPeak < ownMemoryBound(), qPrintable(u"%1 MiB"_s.arg(ownPeak >> 20)));
        // The window answered all along.
        QVERIFY2(stalled < 500, qPrintable(QString::number(stalled)));
        QTest::qWait(2000);
        int runs = 0;
        for (const RecordedRequest &request : m_server.requests())
            runs += request.path() == path ? 1 : 0;
        QCOMPARE(runs, 1);
    }

    // Memory that the program's own allocator keeps unused, as the addresses of a search for a
    // pasted megabyte leave behind, ends no page, not even the busiest: it is given back.
    void memoryKeptUnusedEndsNoPage()
    {
        m_server.setResponse(
            "/busy.html",
            {200, "text/html; charset=utf-8",
             page("<script>var runs = 0; setInterval(function () { var start = Date.now();"
                  " while (Date.now() - start < 20) {} document.title = 'busy ' + ++runs; }, 40);</script>")});
        BrowserView *view = browserView(m_window->control("百度"));
        m_window->services().setTextProperty("百度", Property::Address, "http://busy.example.com/busy.html");
        QTRY_VERIFY_WITH_TIMEOUT(view->title().startsWith(u"busy "_s), kLoadTimeout);
        const qint64 process = view->page()->renderProcessPid();
        QSignalSpy ended(view->page(), &QWebEnginePage::renderProcessTerminated);

        // Blocks small enough to come from the allocator's own heap, touched so that they are
        // resident, then freed, all but the last, which keeps the heap from shrinking by itself.
        const quint64 bound = ownMemoryBound();
        const quint64 target = bound / 16 * 13;
        const quint64 held = statusMemory(::getpid(), "VmRSS:");
        QVERIFY2(held < bound / 2, qPrintable(u"%1 MiB"_s.arg(held >> 20)));
        constexpr std::size_t kBlock = 64 * 1024;
        std::vector<void *> blocks((target - held) / kBlock);
        for (void *&block : blocks) {
            block = std::malloc(kBlock);
            QVERIFY(block);
            std::memset(block, 1, kBlock);
        }
        for (std::size_t index = 0; index + 1 < blocks.size(); ++index)
            std::free(blocks[index]);
        const auto lastBlock = qScopeGuard([&blocks] { std::free(blocks.back()); });
        QVERIFY2(statusMemory(::getpid(), "VmRSS:") >= bound / 4 * 3,
                 qPrintable(u"%1 MiB"_s.arg(statusMemory(::getpid(), "VmRSS:") >> 20)));

        // The program gives it back, and the page goes on running in the same process.
        QTRY_VERIFY_WITH_TIMEOUT(statusMemory(::getpid(), "VmRSS:") < bound / 2, 10000);
        const QString title = view->title();
        QTRY_VERIFY_WITH_TIMEOUT(view->title() != title, kLoadTimeout);
        QVERIFY(view->title().startsWith(u"busy "_s));
        QCOMPARE(ended.count(), 0);
        QCOMPARE(view->page()->renderProcessPid(), process);
    }

    // A server that wants a name and a password: the user is asked, with the host and the realm;
    // what the user types goes out, never an empty pair, and cancelling shows the server's page,
    // whose own requests to that server then ask no more.
    void serverAsksWhoTheUserIs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("title");
        QTest::newRow("answered") << u"reader"_s << true << u"secret page"_s;
        QTest::newRow("cancelled") << u"reader"_s << false << u"refused page"_s;
        QTest::newRow("nothing typed") << QString() << true << u"refused page"_s;
    }

    void serverAsksWhoTheUserIs()
    {
        QFETCH(QString, name);
        QFETCH(bool, accept);
        QFETCH(QString, title);
        const QByteArray path = "/secret" + QByteArray::number(++m_rows) + ".html";
        m_server.setResponse(path, {200, "text/html; charset=utf-8", "<title>secret page</title>"});
        m_server.setCredentials(path, "reader:open sesame", "engine members",
                                "<title>refused page</title>server's own refusal"
                                "<script>for (var i = 0; i < 10; i++) fetch(location.href);</script>");
        m_credentials = {name, u"open sesame"_s, accept};
        m_dialogs.clear();
        m_server.clearRequests();
        BrowserView *view = browserView(m_window->control("百度"));
        m_window->services().setTextProperty("百度", Property::Address,
                                             "http://members" + QByteArray::number(m_rows) + ".example.com" + path);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), title, kLoadTimeout);
        QTest::qWait(1000);
        QCOMPARE(m_dialogs, QStringList{u"credentialsDialog"_s});
        QVERIFY2(m_question.contains(u"members%1.example.com"_s.arg(m_rows))
                     && m_question.contains(u"engine members"_s),
                 qPrintable(m_question));
        // Credentials only as typed, once; no burst of retries: the page's first request, then at most
        // its ten own.
        QByteArrayList given;
        int asked = 0;
        for (const RecordedRequest &request : m_server.requests()) {
            if (request.path() != path)
                continue;
            ++asked;
            if (!request.header("Authorization").isEmpty())
                given << request.header("Authorization");
        }
        const bool answered = accept && !name.isEmpty();
        QCOMPARE(given,
                 answered ? QByteArrayList{"Basic " + QByteArray("reader:open sesame").toBase64()} : QByteArrayList());
        QVERIFY2(asked <= (answered ? 2 : 11), qPrintable(QString::number(asked)));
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
        standInForTheDesktopOnTheLinksPage();
        if (QTest::currentTestFailed())
            return;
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
        standInForTheDesktopOnTheLinksPage();
        if (QTest::currentTestFailed())
            return;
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
        standInForTheDesktopOnTheLinksPage();
        if (QTest::currentTestFailed())
            return;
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
        standInForTheDesktopOnTheLinksPage();
        if (QTest::currentTestFailed())
            return;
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
            // From the keyboard, as a user chooses it: Down until the menu marks the item, then Enter
            // (synthetic mouse events reach no item of Qt 6.8's popup menus).
            for (qsizetype step = 0; step <= menu->actions().size() && menu->activeAction() != item; ++step)
                QTest::keyClick(menu, Qt::Key_Down);
            QCOMPARE(menu->activeAction(), item);
            QTest::keyClick(menu, Qt::Key_Return);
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
    // The test in place of the default web browser (every address it is given, any scheme) and of
    // the save dialog, and the links page in the tab that shows.
    void standInForTheDesktopOnTheLinksPage()
    {
        // Nothing is answered for the test meanwhile: a page's context menu is a window too.
        m_dialogWatch.stop();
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
        m_opened.clear();
        m_prompts.clear();
        loadLinksPage();
    }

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

    QStringList openedAddresses() const
    {
        QFile log(m_openerLog);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    void answerDialogs()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window == m_window || !window->isVisible())
                continue;
            if (auto *files = qobject_cast<QFileDialog *>(window)) {
                m_dialogs << u"QFileDialog"_s;
                files->reject();
            } else if (auto *question = qobject_cast<QMessageBox *>(window)) {
                m_dialogs << question->objectName();
                m_question = question->text();
                question->button(m_answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto *credentials = qobject_cast<CredentialsDialog *>(window)) {
                m_dialogs << credentials->objectName();
                m_question = credentials->findChild<QLabel *>(u"question"_s)->text();
                credentials->findChild<QLineEdit *>(u"name"_s)->setText(m_credentials.name);
                credentials->findChild<QLineEdit *>(u"password"_s)->setText(m_credentials.password);
                m_credentials.accept ? credentials->accept() : credentials->reject();
            } else {
                m_dialogs << QString::fromLatin1(window->metaObject()->className());
                window->close();
            }
        }
    }

    // Clicks the page through the X server, as the user's own click, where no other control of
    // the window lies over the view; a fixture's element fills the page.
    bool clickInPage(BrowserView *view)
    {
        std::optional<QPoint> global;
        for (int y = view->height() - 10; y > 0 && !global; y -= 10) {
            const QPoint point = view->mapToGlobal(QPoint(view->width() / 2, y));
            if (view->isAncestorOf(QApplication::widgetAt(point)))
                global = point;
        }
        if (!global)
            return false;
        QProcess click;
        click.start(qEnvironmentVariable("TARNIVO_XWINDOW", QStringLiteral(TARNIVO_XWINDOW)),
                    {u"click"_s, QString::number(global->x()), QString::number(global->y())});
        return click.waitForFinished(10000) && click.exitCode() == 0;
    }

    struct TypedCredentials {
        QString name;
        QString password;
        bool accept = false;
    };

    const QString m_home;
    const QString m_openerLog;
    QTimer m_dialogWatch;
    QStringList m_dialogs;
    QString m_question;
    bool m_answerYes = false;
    TypedCredentials m_credentials;
    int m_rows = 0;
    BrowserView *m_view = nullptr;
    QList<QUrl> m_opened;
    QStringList m_prompts;
    bool m_wholePage = false;
    QString m_choice;
};

int main(int argc, char **argv)
{
    const OwnHome home;
    QTemporaryDir bin;
    if (!bin.isValid())
        qFatal("no temporary folder");
    for (const char *variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "DEFAULT_BROWSER"})
        qunsetenv(variable);
    // The desktop's opener, as Qt finds it: it writes down what it is given, one address a line.
    const QString openerLog = QDir(bin.path()).filePath(u"opened.log"_s);
    QFile opener(QDir(bin.path()).filePath(u"xdg-open"_s));
    if (!opener.open(QIODevice::WriteOnly)
        || opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + openerLog.toLocal8Bit() + "'\n") <= 0)
        qFatal("no opener");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    ReservedPort port;
    mapEveryHostOnto(port);
    Application application(argc, argv);
    HostilePagesTest test(application, port, home.path(), openerLog);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostilepages.moc"
