// "文件/退出" ends the program as closing the main window does: the message loop ends, the run
// returns exit code 0 and the release routine runs once. One application per process, so this
// file holds this one scenario.

#include "startedprogram.h"

#include "app/application.h"
#include "layout/anchoredlayout.h"
#include "platform/forms/formwindow.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

int g_releaseCalls = 0;

void countingRelease()
{
    ++g_releaseCalls;
    tarnivo::layout::ReleaseAnchoredLayout();
}

} // namespace

class MenuQuitTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quitItemEndsTheProgram()
    {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", R"(--host-resolver-rules="MAP * 127.0.0.1:9")");
        int exitCode = -1;
        bool quitChosen = false;
        bool stuck = false;
        {
            tarnivo::testing::StartedProgram program;
            tarnivo::Application &application = program.application();
            tarnivo::FormWindow &window = program.window();
            application.registerReleaseRoutine(countingRelease);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QAction *quit = window.menuItem("文件", "退出");
            QVERIFY(quit);
            QSignalSpy closed(&window, &tarnivo::FormWindow::closed);

            QTimer::singleShot(0, quit, [quit, &quitChosen] {
                quitChosen = true;
                quit->trigger();
            });
            // Should the item do nothing, the test ends the loop itself and fails.
            QTimer::singleShot(10000, &window, [&window, &stuck] {
                stuck = true;
                window.close();
            });
            exitCode = application.run();
            QVERIFY(quitChosen);
            QVERIFY(!stuck);
            QCOMPARE(closed.count(), 1);
        }
        QCOMPARE(exitCode, 0);
        QCOMPARE(g_releaseCalls, 1);
        QVERIFY(tarnivo::layout::AnchorList().empty());
    }
};

QTEST_APPLESS_MAIN(MenuQuitTest)
#include "tst_menuquit.moc"
