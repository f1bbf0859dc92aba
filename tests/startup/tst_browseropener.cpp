// The default browser is started with the environment it is given (the user's, as the program was
// started), never the program's own: the desktop's opener where PATH has one, else the browser the
// user's variables name. The program's start-up notification is not handed on.

#include "standinopener.h"

#include "startup/browseropener.h"

#include <QTest>
#include <QUrl>

using tarnivo::testing::StandInOpener;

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

        tarnivo::BrowserOpener(given).openUrl(QUrl(QStringLiteral("http://www.lumeca.com/a%20b?q=%D6%D0")));

        const std::optional<StandInOpener::Run> run = standIn.waitForRun();
        QVERIFY(run);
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
};

QTEST_GUILESS_MAIN(BrowserOpenerTest)
#include "tst_browseropener.moc"
