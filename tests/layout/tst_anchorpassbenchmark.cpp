// What one resize pass of the main window costs on the fake: the scan of the sixteen records and
// their MoveWindow calls, with and without the nested pass of the tab control.

#include "fakewindowfunctions.h"
#include "layout/anchoredlayout.h"
#include "layout/windowmeasures.h"
#include "mainwindowtree.h"

#include <QTest>

using namespace tarnivo;

class AnchorPassBenchmark final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onePass_data();
    void onePass();
};

void AnchorPassBenchmark::onePass_data()
{
    QTest::addColumn<bool>("changingSize");
    // The tab control keeps its size: 6 moves.
    QTest::newRow("same size") << false;
    // Every pass resizes the tab control, whose own pass moves the ten views: 16 moves.
    QTest::newRow("changing size") << true;
}

void AnchorPassBenchmark::onePass()
{
    QFETCH(bool, changingSize);

    layout::StartAnchoredLayout();
    const testing::MainWindowTree tree;
    tree.registerControls();
    fake::SetRecording(false);

    bool wide = false;
    QBENCHMARK
    {
        if (changingSize)
            wide = !wide;
        fake::ResizeByUser(tree.window(), wide ? 665 : 565, 504);
    }

    // The last pass left the layout of the size it ran at.
    fake::SetRecording(true);
    fake::ClearJournal();
    fake::ResizeByUser(tree.window(), wide ? 665 : 565, 504);
    QCOMPARE(fake::Journal().size(), std::size_t{7});
    QCOMPARE(layout::WindowWidth(tree["百度"]), wide ? 645 : 545);
    QCOMPARE(layout::WindowLeft(tree["按钮1"]) - layout::WindowLeft(tree.window()), wide ? 600 : 500);
    layout::ReleaseAnchoredLayout();
}

QTEST_APPLESS_MAIN(AnchorPassBenchmark)
#include "tst_anchorpassbenchmark.moc"
