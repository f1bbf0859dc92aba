/*
 * Drives the recording runtime directly and compares the lines it wrote, and the values it holds,
 * with what the calls should leave behind. Each test function makes its own runtime, so neither
 * record nor values pass from one to another. Values enter through the unrecorded setters as well
 * as the recorded calls, and a read finds either.
 */
#include "recordingruntime.h"

#include <QTest>

#include <array>

using namespace tarnivo;
using tarnivo::testing::RecordingRuntime;
using namespace Qt::StringLiterals;

class RecordingRuntimeTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCallIsOneLineInOrder();
    void heldValues();
    void queuedTextsComeFirst();
    void modalRunsTheTestsHook();
};

void RecordingRuntimeTest::everyCallIsOneLineInOrder()
{
    RecordingRuntime runtime;
    // The pointer is only compared here, so any value other than null will do to tell it from the
    // answer for a unit without a handle.
    const auto handle = reinterpret_cast<win::HWND>(std::uintptr_t{0x10});
    runtime.setWindowHandle("选择夹1", handle);

    runtime.setTextProperty("广告", Property::Address, "http://www.lumeca.com/gg/so1.htm");
    QCOMPARE(runtime.textProperty("编辑框1", Property::Content), Text());
    runtime.setIntProperty("", Property::Visible, 1);
    QCOMPARE(runtime.intProperty("选择夹1", Property::CurrentTab), 0);
    runtime.setStatusPartText("状态条1", 1, toText("状态：开始搜索"));
    // The command is written as its number: the expected line holds 6 for SavePage and changes if
    // the enumeration is reordered.
    runtime.viewCommand("百度", ViewCommand::SavePage);
    runtime.shellOpen("quellin.url");
    runtime.showMessage(toText("标题"), toText("一行\n两行"));
    QCOMPARE(runtime.windowHandle("选择夹1"), handle);
    QCOMPARE(runtime.windowHandle("按钮1"), nullptr);
    WindowDefinition about;
    about.title = "关于";
    runtime.showModal(about, {});
    runtime.destroyWindow();

    const QStringList expected{
        u"set 广告 Address http://www.lumeca.com/gg/so1.htm"_s,
        u"read 编辑框1 Content"_s,
        u"set (window) Visible 1"_s,
        u"read 选择夹1 CurrentTab"_s,
        u"status 状态条1 1 状态：开始搜索"_s,
        u"command 百度 6"_s,
        u"shell open quellin.url"_s,
        u"message 标题 | 一行\n两行"_s,
        u"handle 选择夹1"_s,
        u"handle 按钮1"_s,
        u"modal 关于"_s,
        u"destroy window"_s,
    };
    QCOMPARE(runtime.calls(), expected);
    // Returns the same lines once more and empties the record.
    QCOMPARE(runtime.takeCalls(), expected);
    QVERIFY(runtime.calls().isEmpty());
}

void RecordingRuntimeTest::heldValues()
{
    RecordingRuntime runtime;
    runtime.setIntValue("选择夹1", Property::CurrentTab, 7);
    runtime.setTextValue("编辑框1", Property::Content, toText("中文"));
    QVERIFY(runtime.calls().isEmpty());

    QCOMPARE(runtime.intProperty("选择夹1", Property::CurrentTab), 7);
    QCOMPARE(runtime.textProperty("编辑框1", Property::Content), toText("中文"));
    runtime.setIntProperty("时钟1", Property::Period, 3000);
    runtime.setTextProperty("百度", Property::Address, "http://a/");
    QCOMPARE(runtime.intValue("时钟1", Property::Period), 3000);
    QCOMPARE(runtime.textValue("百度", Property::Address), Text("http://a/"));
    // The same unit keeps its properties apart.
    QCOMPARE(runtime.intValue("时钟1", Property::Visible), 0);
    // Two reads and two sets; the Value calls around them add no line.
    QCOMPARE(runtime.calls().size(), 4);
}

void RecordingRuntimeTest::queuedTextsComeFirst()
{
    RecordingRuntime runtime;
    runtime.setTextValue("编辑框1", Property::Content, "held");
    runtime.queueTexts("编辑框1", Property::Content, {"one", "two"});
    QCOMPARE(runtime.textProperty("编辑框1", Property::Content), Text("one"));
    QCOMPARE(runtime.textProperty("编辑框1", Property::Content), Text("two"));
    // The queue is used up. Reading "two" made it the held value in place of "held", so it is
    // given again.
    QCOMPARE(runtime.textProperty("编辑框1", Property::Content), Text("two"));
    QCOMPARE(runtime.calls().size(), 3);
}

void RecordingRuntimeTest::modalRunsTheTestsHook()
{
    RecordingRuntime runtime;
    // The handler captures nothing, which lets it stand in a constexpr array; it reaches the
    // runtime through its argument.
    static constexpr std::array bindings{
        EventBinding{"按钮1", Event::Click, [](RuntimeServices &services) { services.destroyWindow(); }},
    };
    runtime.onShowModal = [&](const WindowDefinition &, std::span<const EventBinding> given) {
        QCOMPARE(given.size(), bindings.size());
        given.front().handler(runtime);
    };
    WindowDefinition about;
    about.title = "关于";
    runtime.showModal(about, bindings);
    QCOMPARE(runtime.calls(), (QStringList{u"modal 关于"_s, u"destroy window"_s}));
}

// No event loop is needed, so no application object is made.
QTEST_APPLESS_MAIN(RecordingRuntimeTest)
#include "tst_recordingruntime.moc"
