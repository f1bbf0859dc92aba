// The default browser is started with the environment it is given (the user's, as the program was
// started), never the program's own: the desktop's opener where PATH has one, else the browser the
// user's variables name. The program's start-up notification is not handed on. Where nothing can
// open the address the opener says so, and what the desktop's opener prints stays off the terminal.

#include "standarderror.h"
#include "standinopener.h"

#include "startup/browseropener.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using tarnivo::testing::StandardErrorCapture;
using tarnivo::testing::StandInOpener;

namespace {

const QByteArray kOpenersComplaint = "Couldn't find a suitable web browser!\n";

} // namespace

class BrowserOpenerTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsTheOpenerWithTheGivenEnvironment_data()
    {
        QTest::addColumn<QString>("opener");        // the stand-in's name
        QTest::addColumn<QStringList>("variables"); // NAME=VALUE, besides PATH
        QTest::addColumn<QStringList>("arguments"); // before the address
        QTest::newRow("the desktop's opener") << QStringLiteral("xdg-open") << QStringList{"LANG=C"} << QStringList();
        QTest::newRow("BROWSER, without an opener")
            << QStringLiteral("standin-browser") << QStringList{"BROWSER=standin-browser --new-window"}
            << QStringList{"--new-window"};
        QTest::newRow("DEFAULT_BROWSER first")
            << QStringLiteral("standin-browser")
            << QStringList{"DEFAULT_BROWSER=standin-browser", "BROWSER=no-such-browser"} << QStringList();
    }

    void startsTheOpenerWithTheGivenEnvironment()
    {
        QFETCH(QString, opener);
        QFETCH(QStringList, variables);
        QFETCH(QStringList, arguments);
        const StandInOpener standIn(opener);
        QVERIFY(standIn.isValid());
        QProcessEnvironment given;
        // Nothing else of the machine's PATH: the machine's own xdg-open stays out.
        given.insert(QStringLiteral("PATH"), standIn.folder());
        for (const QString &variable : variables)
            given.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        given.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("tarnivo-1_TIME1"));
        // Set in this process only: the opener must not see it.
        qputenv("TARNIVO_OWN_SETTING", "1");

        tarnivo::BrowserOpener browserOpener(given);
        QSignalSpy failed(&browserOpener, &tarnivo::BrowserOpener::openingFailed);
        browserOpener.openUrl(QUrl(QStringLiteral("http://www.lumeca.com/a%20b?q=%D6%D0")));

        const std::optional<StandInOpener::Run> run = standIn.waitForRun();
        QVERIFY(run);
        // Once the opener is done, it has not said it failed.
        QTRY_VERIFY(browserOpener.findChildren<QProcess *>().isEmpty());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(run->arguments, arguments << QStringLiteral("http://www.lumeca.com/a%20b?q=%D6%D0"));
        for (const QString &variable : variables)
            QCOMPARE(run->environment.value(variable.section(u'=', 0, 0)), variable.section(u'=', 1));
        QVERIFY(!run->environment.contains(QStringLiteral("TARNIVO_OWN_SETTING")));
        QVERIFY(!run->environment.contains(QStringLiteral("DESKTOP_STARTUP_ID")));
    }

    void withoutAnOpenerNothingStarts()
    {
        const StandInOpener standIn(QStringLiteral("not-an-opener"));
        QVERIFY(standIn.isValid());
        QProcessEnvironment given;
        given.insert(QStringLiteral("PATH"), standIn.folder());
        tarnivo::BrowserOpener(given).openUrl(QUrl(QStringLiteral("http://www.lumeca.com")));
        QVERIFY(!standIn.waitForRun(500));
    }

    void tellsWhenOpeningFails_data()
    {
        QTest::addColumn<bool>("onPath");        // the stand-in xdg-open is on PATH
        QTest::addColumn<QByteArray>("failure"); // what it says as it fails
        QTest::addColumn<QString>("browser");    // BROWSER
        QTest::newRow("no xdg-open on PATH") << false << QByteArray() << QString();
        QTest::newRow("no xdg-open, BROWSER not there") << false << QByteArray() << QStringLiteral("no-such-browser");
        QTest::newRow("an xdg-open that fails printing to stderr") << true << kOpenersComplaint << QString();
    }

    void tellsWhenOpeningFails()
    {
        QFETCH(bool, onPath);
        QFETCH(QByteArray, failure);
        QFETCH(QString, browser);
        const StandInOpener standIn;
        QVERIFY(standIn.isValid());
        QVERIFY(standIn.setOnPath(onPath));
        QVERIFY(standIn.setFailure(failure));
        QProcessEnvironment given;
        given.insert(QStringLiteral("PATH"), standIn.folder());
        if (!browser.isEmpty())
            given.insert(QStringLiteral("BROWSER"), browser);
        tarnivo::BrowserOpener opener(given);
        QSignalSpy failed(&opener, &tarnivo::BrowserOpener::openingFailed);
        const QUrl address(QStringLiteral("http://www.lumeca.com/?q=%D6%D0"));

        StandardErrorCapture terminal;
        QVERIFY(terminal.isValid());
        opener.openUrl(address);
        QTRY_COMPARE(failed.count(), 1);
        const QByteArray printed = terminal.end();
        QCOMPARE(failed.first().at(0).toUrl(), address);
        const QString message = failed.first().at(1).toString();
        QVERIFY2(message.contains(QStringLiteral("无法打开"))
                     && message.contains(QString::fromLatin1(address.toEncoded())),
                 qPrintable(message));
        QVERIFY2(!printed.contains("suitable web browser"), printed.constData());
        QCOMPARE(bool(standIn.waitForRun(onPath ? 10000 : 0)), onPath);
    }
};

QTEST_GUILESS_MAIN(BrowserOpenerTest)
#include "tst_browseropener.moc"
