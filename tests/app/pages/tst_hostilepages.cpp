// Hostile pages, as results pages and their adverts may be. A table of fixture pages, each in the
// tab that shows, in a hidden tab or in the advert strip, loaded through the program's own
// address handling; the desktop is the program's real one (no URL handler of the test's) with a
// recording xdg-open first on PATH. Without a click of the user's nothing reaches the desktop, no
// dialog shows, no file is written and the program stays idle. Rows with a click, made through
// the X server as a user's, show that the user's own click still does what it did, once: its web
// address to the default browser, its download to the save dialog, its mailto: link to a question.
// A server that wants a name and password gets what the user types, and only that.

#include "guitestmain.h"
#include "recordinghttpserver.h"
#include "wirefixture.h"

#include "app/application.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "platform/web/credentialsdialog.h"
#include "platform/web/pagememory.h"
#include "startup/chromiumflags.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <optional>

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

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setResponse("/quiet.html", {200, "text/html; charset=utf-8", page("quiet")});
        m_server.setResponse("/report.bin",
                             {200,
                              "application/octet-stream",
                              "report\n",
                              {{"Content-Disposition", R"(attachment; filename="report.bin")"}}});
        m_server.setResponse("/report", {302, "text/html; charset=utf-8", {}, {{"Location", "/report.bin"}}});
        QVERIFY(openOnTheWire());
        m_tabs->setCurrentIndex(0);
        // As a search leaves the window: the help panel over the views gone.
        m_window->services().setIntProperty("外形框2", Property::Visible, 0);
        // Whatever dialog shows is noted and answered at once, so that none waits on the test.
        connect(&m_dialogWatch, &QTimer::timeout, this, &HostilePagesTest::answerDialogs);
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

    // A page that fills memory gets no more than its bound, and is not run a second time.
    void pageMemoryIsBounded_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("typed arrays") << QByteArray("kept.push(new Uint8Array(64 << 20).fill(1));");
        QTest::newRow("strings") << QByteArray("kept.push('x'.repeat(32 << 20) + kept.length);");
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
        QElapsedTimer waited;
        waited.start();
        while (view->title() != u"refused"_s && view->title() != u"网页已停止"_s && waited.elapsed() < 60000) {
            QFile status(u"/proc/%1/status"_s.arg(view->page()->renderProcessPid()));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmHWM:"))
                        peak = std::max(peak, line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024);
            }
            QTest::qWait(50);
        }
        QVERIFY2(view->title() == u"refused"_s || view->title() == u"网页已停止"_s, qPrintable(view->title()));
        QVERIFY2(peak < bound + 256 * 1024 * 1024, qPrintable(u"%1 MiB"_s.arg(peak >> 20)));
        QTest::qWait(2000);
        int runs = 0;
        for (const RecordedRequest &request : m_server.requests())
            runs += request.path() == path ? 1 : 0;
        QCOMPARE(runs, 1);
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

private:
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
