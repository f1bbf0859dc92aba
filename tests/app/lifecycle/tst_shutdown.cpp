// The end of the program: closing the main window ends the message loop with exit code 0, the
// release routine runs exactly once after the windows are gone, and Qt WebEngine has nothing to
// complain about (no profile released while a page still lives). One application per process, so
// this file holds one scenario: a search was made, pages are loading, the user closes the window.

#include "startedprogram.h"

#include "app/application.h"
#include "layout/anchoredlayout.h"
#include "platform/forms/formwindow.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

int g_releaseCalls = 0;
bool g_windowsGoneAtRelease = false;
QStringList g_warnings;

void countingRelease()
{
    ++g_releaseCalls;
    g_windowsGoneAtRelease = QApplication::topLevelWidgets().isEmpty();
    tarnivo::layout::ReleaseAnchoredLayout();
}

void recordMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

} // namespace

class ShutdownTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closingAfterASearchEndsCleanly()
    {
        // Every host goes to a closed local port: pages fail fast, nothing leaves the machine.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", R"(--host-resolver-rules="MAP * 127.0.0.1:9")");
        qInstallMessageHandler(recordMessage);
        int exitCode = -1;
        {
            tarnivo::testing::StartedProgram program;
            tarnivo::Application &application = program.application();
            tarnivo::FormWindow &window = program.window();
            application.registerReleaseRoutine(countingRelease);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(tarnivo::layout::AnchorList().size(), std::size_t(16));

            QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            QTimer::singleShot(1500, &window, [&window] { window.close(); });
            exitCode = application.run();
            QCOMPARE(g_releaseCalls, 1);
        }
        qInstallMessageHandler(nullptr);
        QCOMPARE(exitCode, 0);
        QCOMPARE(g_releaseCalls, 1);
        QVERIFY(g_windowsGoneAtRelease);
        QVERIFY(tarnivo::layout::AnchorList().empty());
        for (const QString &warning : std::as_const(g_warnings)) {
            QVERIFY2(!warning.contains(QLatin1String("Release of profile")), qPrintable(warning));
            QVERIFY2(!warning.contains(QLatin1String("still not deleted")), qPrintable(warning));
        }
    }
};

QTEST_APPLESS_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
