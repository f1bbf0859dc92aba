// The program keeps nothing between runs: a run that searched and saved nothing leaves no file
// under the user's home folder, and the web profile is off the record.

#include "startup.h"
#include "application.h"
#include "formwindow.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

class PrivacyTest final : public QObject
{
    Q_OBJECT
private slots:
    void searchingWritesNothingUnderHome()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toLocal8Bit());
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qunsetenv(variable);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", R"(--host-resolver-rules="MAP * 127.0.0.1:9")");
        {
            int argc = 1;
            char name[] = "tst_privacy";
            char *argv[] = {name, nullptr};
            tarnivo::Application application(argc, argv);
            QVERIFY(application.profile()->isOffTheRecord());
            QCOMPARE(application.profile()->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
            tarnivo::FormWindow &window = tarnivo::startUp(application);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            // Past the completion tick, so search current tab runs from its button too.
            QTRY_VERIFY_WITH_TIMEOUT(window.control("按钮2")->isEnabled(), 10000);
            QTest::mouseClick(window.control("按钮2"), Qt::LeftButton);
            QTimer::singleShot(500, &window, [&window] { window.close(); });
            QCOMPARE(application.run(), 0);
        }
        QStringList written;
        QDirIterator files(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext())
            written << files.next();
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char('\n'))));
    }
};

QTEST_APPLESS_MAIN(PrivacyTest)
#include "tst_privacy.moc"
