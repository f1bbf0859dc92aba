// The search commands' calls on the window, in order, against a recording runtime.

#include "recordingruntime.h"
#include "search/enginetable.h"
#include "search/searchcommands.h"

#include <QTest>

#include <type_traits>

using namespace tarnivo;
using namespace tarnivo::search;
using namespace Qt::StringLiterals;
using tarnivo::testing::RecordingRuntime;

// The commands bind to events as they are.
static_assert(std::is_same_v<decltype(&searchAll), Handler>);
static_assert(std::is_same_v<decltype(&completionTick), Handler>);
static_assert(std::is_same_v<decltype(&searchCurrentTab), Handler>);

namespace {

// The query "中 &" as every address carries it.
const QString kQuery = u"中 &"_s;

// The log of one searchAll. The timer gets its period before the first page loads, and each
// engine's query read comes right before that engine's address, nine pairs in all, while 广告 and
// Lumeca load without a read. In the query, 中 becomes the GBK bytes D6 D0, the blank a plus, and &
// becomes %26, since a bare & would end the parameter.
const QStringList kSearchAllCalls{
    u"status 状态条1 1 状态：开始搜索"_s,
    u"set 时钟1 Period 3000"_s,
    u"set 广告 Address http://www.lumeca.com/gg/so1.htm"_s,
    u"read 编辑框1 Content"_s,
    u"set 百度 Address http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=%D6%D0+%26&z=0"_s,
    u"read 编辑框1 Content"_s,
    u"set Google Address http://images.google.com/images?q=%D6%D0+%26&hl=zh-CN&btnG=%E6%90%9C%"_s,
    u"read 编辑框1 Content"_s,
    u"set 雅虎 Address http://image.cn.yahoo.com/search?p=%D6%D0+%26&source=ysearch_img_hp_search&pid="_s,
    u"read 编辑框1 Content"_s,
    u"set 网易 Address http://image.163.com/picSearch.php?q=%D6%D0+%26&tp=0"_s,
    u"read 编辑框1 Content"_s,
    u"set 新浪 Address http://p.iask.com/p?k=%D6%D0+%26"_s,
    u"read 编辑框1 Content"_s,
    u"set 搜狐 Address http://pic.sogou.com/imgsearch.jsp?keyword=%D6%D0+%26&sogouhome="_s,
    u"read 编辑框1 Content"_s,
    u"set 一搜 Address http://image.yisou.com/search?p=%D6%D0+%26"_s,
    u"read 编辑框1 Content"_s,
    u"set 中搜 Address http://image.zhongsou.com/i?w=%D6%D0+%26&t=&l="_s,
    u"read 编辑框1 Content"_s,
    u"set Tom Address http://search.tom.com/searchpic.php?word=%D6%D0+%26"_s,
    u"set Lumeca Address http://www.lumeca.com"_s,
};

// The timer is stopped last, after 按钮2 is enabled again and the start screen hidden. QCOMPARE
// checks whole lists, so a changed order fails as surely as a missing call.
const QStringList kTickCalls{
    u"set 按钮2 Disabled 0"_s,  u"set (window) Visible 1"_s,          u"set 图片框1 Visible 0"_s,
    u"set 外形框2 Visible 0"_s, u"status 状态条1 1 状态：搜索完毕"_s, u"set 时钟1 Period 0"_s,
};

// What search current tab gives the view of each tab, after the query box is read.
const QStringList kCurrentTabCalls[] = {
    {u"read 编辑框1 Content"_s, u"set 百度 Address http://www.baidu.com/s?wd=%D6%D0+%26&cl=3"_s},
    {u"read 编辑框1 Content"_s,
     u"set Google Address http://www.google.com/search?hl=zh-CN&q=%D6%D0+%26&btnG=Google+%E6%90%9C%E7%B4%A2&lr="_s},
    {u"read 编辑框1 Content"_s,
     u"set 雅虎 Address http://cns.3721.com/cns.dll?argse=new3721&fw=home&p=%D6%D0+%26%20&submit=%CB%D1+%CB%F7"_s},
    {u"read 编辑框1 Content"_s, u"set 网易 Address http://so.163.com/so.php?q=%D6%D0+%26"_s},
    {u"read 编辑框1 Content"_s,
     u"set 新浪 Address http://www.iask.com/cgi-bin/search/search.cgi?_searchkey=%D6%D0+%26&_lk="_s},
    {u"read 编辑框1 Content"_s, u"set 搜狐 Address http://www.sogou.com/sohu?query=%D6%D0+%26&pid=01001400"_s},
    {u"read 编辑框1 Content"_s, u"set Tom Address http://search.tom.com/search.php?word=%D6%D0+%26"_s},
    {u"read 编辑框1 Content"_s, u"read 编辑框1 Content"_s,
     u"set 中搜 Address http://p.zhongsou.com/p?word=%D6%D0+%26&w=%D6%D0+%26&dt=1"_s},
    {u"read 编辑框1 Content"_s,
     u"set 一搜 Address http://www.yeeyoo.com/search.aspx?word=%D6%D0+%26&submit=%D2%DA%D3%D1%CB%D1%CB%F7&tar=search.aspx"_s},
    {}, // Lumeca: no engine view, the query box is not read
};

// Search current tab on the given tab: the tab control is read once for each engine tab, and only
// the matching one loads its view.
QStringList searchCurrentTabCalls(int currentTab)
{
    QStringList calls{u"status 状态条1 1 状态：开始搜索"_s, u"set (window) Visible 1"_s};
    // For tab 2 this gives three reads of the tab control, then the query read and the 雅虎 load,
    // then six more reads of the tab control: a match does not end the checks. Tab 9 matches none
    // of 0 to 8, so its list holds nine such reads and no engine load.
    for (int tab = 0; tab < 9; ++tab) {
        calls << u"read 选择夹1 CurrentTab"_s;
        if (tab == currentTab)
            calls << kCurrentTabCalls[tab];
    }
    // These calls follow on each tab, whether or not an engine matched. Unlike the tick's list
    // there is no call on 时钟1 or 按钮2, so a wait begun by searchAll goes on.
    calls << u"set Lumeca Address http://www.lumeca.com"_s << u"set 图片框1 Visible 0"_s << u"set 外形框2 Visible 0"_s
          << u"status 状态条1 1 状态：搜索完毕"_s;
    return calls;
}

// The window as it starts: 按钮2 disabled, the start screen showing, the timer stopped.
void startState(RecordingRuntime &runtime, int currentTab)
{
    // Preparing values here adds nothing to the call log: the tests compare calls() with the
    // command's own calls right after startState.
    runtime.setTextValue("编辑框1", Property::Content, toText(kQuery));
    runtime.setIntValue("选择夹1", Property::CurrentTab, currentTab);
    runtime.setIntValue("按钮2", Property::Disabled, 1);
    runtime.setIntValue("图片框1", Property::Visible, 1);
    runtime.setIntValue("外形框2", Property::Visible, 1);
    runtime.setIntValue("", Property::Visible, 1);
}

} // namespace

class SearchCommandsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searchAllSteps();
    void searchAllReadsTheQueryAnewForEachView();
    void completionTickSteps();
    void searchCurrentTabSteps_data();
    void searchCurrentTabSteps();
    void zhongsouReadsTheQueryOncePerSlot();
    void searchAllTwiceInARow();
    void searchCurrentTabWhileWaiting();
    void enginesInEffectLoadInTheDefinedOrder();
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // the function returned early. Without it, engines put in effect by one test would stay for
    // those that run after it.
    void cleanup() { putInEffect(definedEngines()); }
};

void SearchCommandsTest::searchAllSteps()
{
    RecordingRuntime runtime;
    // The tab makes no difference to searchAll, whose log has no read of 选择夹1.
    startState(runtime, 3);
    searchAll(runtime);
    QCOMPARE(runtime.calls(), kSearchAllCalls);
    QCOMPARE(runtime.intValue("时钟1", Property::Period), 3000);
    // The start screen stays until the tick.
    QCOMPARE(runtime.intValue("图片框1", Property::Visible), 1);
    // 按钮2 is enabled by completionTick, not by the search itself.
    QCOMPARE(runtime.intValue("按钮2", Property::Disabled), 1);
}

void SearchCommandsTest::searchAllReadsTheQueryAnewForEachView()
{
    RecordingRuntime runtime;
    // Each read of the query box takes the next queued text, so the number in an address tells
    // which read filled it. One read shared by the nine engines would put q1 everywhere.
    runtime.queueTexts("编辑框1", Property::Content, {"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9"});
    searchAll(runtime);
    // In the search order 0, 1, 2, 3, 4, 5, 8, 7, 6.
    const std::pair<const char *, const char *> expected[] = {
        {"百度", "http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=q1&z=0"},
        {"Google", "http://images.google.com/images?q=q2&hl=zh-CN&btnG=%E6%90%9C%"},
        {"雅虎", "http://image.cn.yahoo.com/search?p=q3&source=ysearch_img_hp_search&pid="},
        {"网易", "http://image.163.com/picSearch.php?q=q4&tp=0"},
        {"新浪", "http://p.iask.com/p?k=q5"},
        {"搜狐", "http://pic.sogou.com/imgsearch.jsp?keyword=q6&sogouhome="},
        {"一搜", "http://image.yisou.com/search?p=q7"},
        {"中搜", "http://image.zhongsou.com/i?w=q8&t=&l="},
        {"Tom", "http://search.tom.com/searchpic.php?word=q9"},
    };
    // The views are compared by their final address. 一搜 has q7 and Tom q9, although their tabs are
    // 8 and 6, because the search order runs backwards over the last three.
    for (const auto &[view, address] : expected)
        QCOMPARE(runtime.textValue(view, Property::Address), QByteArray(address));
    // The addresses alone would not show a needless tenth read after Tom's.
    QCOMPARE(runtime.calls().count(u"read 编辑框1 Content"_s), 9);
}

void SearchCommandsTest::completionTickSteps()
{
    RecordingRuntime runtime;
    startState(runtime, 0);
    // Puts the timer in the state searchAll leaves it in, without that command's calls in the log,
    // so that the 0 checked below must come from the tick.
    runtime.setIntValue("时钟1", Property::Period, 3000);
    completionTick(runtime);
    QCOMPARE(runtime.calls(), kTickCalls);
    QCOMPARE(runtime.intValue("按钮2", Property::Disabled), 0);
    QCOMPARE(runtime.intValue("图片框1", Property::Visible), 0);
    QCOMPARE(runtime.intValue("外形框2", Property::Visible), 0);
    QCOMPARE(runtime.intValue("时钟1", Property::Period), 0);
}

void SearchCommandsTest::searchCurrentTabSteps_data()
{
    QTest::addColumn<int>("tab");
    // Ten rows: tabs 0 to 8 have an engine, and tab 9 is the Lumeca page, where no engine address
    // is loaded.
    for (int tab = 0; tab <= 9; ++tab)
        QTest::addRow("tab %d", tab) << tab;
}

void SearchCommandsTest::searchCurrentTabSteps()
{
    QFETCH(int, tab);
    RecordingRuntime runtime;
    startState(runtime, tab);
    searchCurrentTab(runtime);
    QCOMPARE(runtime.calls(), searchCurrentTabCalls(tab));
    // Run from the menu before any search all, 按钮2 stays disabled.
    QCOMPARE(runtime.intValue("按钮2", Property::Disabled), 1);
    // The command reads the tab control but must leave the user's tab selected.
    QCOMPARE(runtime.intValue("选择夹1", Property::CurrentTab), tab);

    // A second run repeats everything.
    runtime.takeCalls();
    searchCurrentTab(runtime);
    QCOMPARE(runtime.calls(), searchCurrentTabCalls(tab));
}

void SearchCommandsTest::zhongsouReadsTheQueryOncePerSlot()
{
    RecordingRuntime runtime;
    // Tab 7 is 中搜, whose web address takes the query twice, as word and as w. Each slot reads the
    // box again, so the two queued texts land in different parameters; a query read once would
    // give "first" in both.
    runtime.setIntValue("选择夹1", Property::CurrentTab, 7);
    runtime.queueTexts("编辑框1", Property::Content, {"first", "second"});
    searchCurrentTab(runtime);
    QCOMPARE(runtime.textValue("中搜", Property::Address), "http://p.zhongsou.com/p?word=first&w=second&dt=1"_ba);
}

void SearchCommandsTest::searchAllTwiceInARow()
{
    RecordingRuntime runtime;
    startState(runtime, 0);
    searchAll(runtime);
    searchAll(runtime);
    // A second search while the timer runs is neither ignored nor shortened: its 22 calls follow
    // the first 22 unchanged.
    QCOMPARE(runtime.calls(), kSearchAllCalls + kSearchAllCalls);
    QCOMPARE(runtime.intValue("时钟1", Property::Period), 3000);

    // One tick ends the waiting.
    completionTick(runtime);
    QCOMPARE(runtime.calls(), kSearchAllCalls + kSearchAllCalls + kTickCalls);
    QCOMPARE(runtime.intValue("时钟1", Property::Period), 0);
}

void SearchCommandsTest::searchCurrentTabWhileWaiting()
{
    RecordingRuntime runtime;
    startState(runtime, 7);
    // Here the two commands overlap: searchAll starts the timer, then searchCurrentTab hides the
    // start screen and reports completion without touching the timer or 按钮2.
    searchAll(runtime);
    searchCurrentTab(runtime);
    // The start screen goes at once, and the search still waits for its tick.
    QCOMPARE(runtime.intValue("图片框1", Property::Visible), 0);
    QCOMPARE(runtime.intValue("时钟1", Property::Period), 3000);
    QCOMPARE(runtime.intValue("按钮2", Property::Disabled), 1);

    // The tick still makes its full set of calls, hiding what is already hidden, and is the one
    // that enables 按钮2 and stops the timer.
    completionTick(runtime);
    QCOMPARE(runtime.calls(), kSearchAllCalls + searchCurrentTabCalls(7) + kTickCalls);
    QCOMPARE(runtime.intValue("按钮2", Property::Disabled), 0);
    QCOMPARE(runtime.intValue("时钟1", Property::Period), 0);
}

void SearchCommandsTest::enginesInEffectLoadInTheDefinedOrder()
{
    Engines engines = definedEngines();
    engines[2] = {"必应",
                  {"http://web.example/?q={searchTerms}"},
                  {"http://img.example/?a={searchTerms}&b={searchTerms}&c={searchTerms}"},
                  QueryEncoding::Utf8};
    engines[6].imageSearch = {"http://tom.example/{searchTerms}/p"};
    putInEffect(engines);

    RecordingRuntime runtime;
    runtime.queueTexts("编辑框1", Property::Content,
                       {"q1", "q2", "q3", "q4", toText("中"), "q6", "q7", "q8", "q9", "q10", toText("中 &")});
    searchAll(runtime);
    QStringList loads;
    for (const QString &call : runtime.calls()) {
        if (call.startsWith(u"set "_s) && call.contains(u" Address "_s))
            loads << call;
    }
    // In the search order 0, 1, 2, 3, 4, 5, 8, 7, 6, the query box read once for each slot.
    QCOMPARE(loads,
             (QStringList{
                 u"set 广告 Address http://www.lumeca.com/gg/so1.htm"_s,
                 u"set 百度 Address http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=q1&z=0"_s,
                 u"set Google Address http://images.google.com/images?q=q2&hl=zh-CN&btnG=%E6%90%9C%"_s,
                 u"set 雅虎 Address http://img.example/?a=q3&b=q4&c=%E4%B8%AD"_s,
                 u"set 网易 Address http://image.163.com/picSearch.php?q=q6&tp=0"_s,
                 u"set 新浪 Address http://p.iask.com/p?k=q7"_s,
                 u"set 搜狐 Address http://pic.sogou.com/imgsearch.jsp?keyword=q8&sogouhome="_s,
                 u"set 一搜 Address http://image.yisou.com/search?p=q9"_s,
                 u"set 中搜 Address http://image.zhongsou.com/i?w=q10&t=&l="_s,
                 u"set Tom Address http://tom.example/%D6%D0+%26/p"_s,
                 u"set Lumeca Address http://www.lumeca.com"_s,
             }));
    QCOMPARE(runtime.calls().count(u"read 编辑框1 Content"_s), 11);

    startState(runtime, 2);
    runtime.takeCalls();
    searchCurrentTab(runtime);
    QVERIFY(runtime.calls().contains(u"set 雅虎 Address http://web.example/?q=%E4%B8%AD+%26"_s));
}

// No application object and no event loop: the tick is called directly by the tests, never by a
// running timer.
QTEST_APPLESS_MAIN(SearchCommandsTest)
#include "tst_searchcommands.moc"
