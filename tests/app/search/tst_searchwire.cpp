// What the search commands put on the wire: the real program, clicked as a user would, with
// every host name mapped onto a local recording server. A request is written "host target":
// the Host header, a space, and the request target as it arrived.
//
// Requests for /favicon.ico are left out of every count: Chromium asks each host for its icon
// on its own, whatever the program does.

#include "guitestmain.h"

#include "engineaddress.h"

#include "childprocesses.h"
#include "recordinghttpserver.h"
#include "wireaddress.h"
#include "wirefixture.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "runtime/viewaddress.h"
#include "search/enginetable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

// The key of a template's one query slot: what stands between the last "?" or "&" of its head
// and the "=".
QByteArray slotKey(const search::AddressTemplate &address)
{
    const QByteArray head = address.pieces().first();
    const qsizetype start = qMax(head.lastIndexOf('?'), head.lastIndexOf('&')) + 1;
    return head.mid(start).chopped(1);
}

// A form-encoded value back to its text: "+" is a space, "%XX" the byte XX, read as GB18030.
QString formDecoded(QByteArray value)
{
    return fromText(QByteArray::fromPercentEncoding(value.replace('+', ' ')));
}

// How many descriptors this process's table holds now (Linux's "FDSize"); 0 where none is told.
int descriptorTableSize()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("FDSize:"))
            return line.mid(7).trimmed().toInt();
    return 0;
}

// KiB of a process's anonymous executable memory that is in RAM: the code its script engine
// compiled, and whatever else it made executable of its own; -1 where its maps cannot be read
// (a sandboxed renderer of a normal user's run).
qint64 ownExecutableKib(qint64 pid)
{
    QFile smaps(u"/proc/%1/smaps"_s.arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    bool anonymousExecutable = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QByteArrayList fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':'))
            anonymousExecutable = fields[1].contains('x') && (fields.size() == 5 || fields[5].startsWith('['));
        else if (anonymousExecutable && fields.size() >= 2 && fields[0] == "Rss:")
            total += fields[1].toLongLong();
    }
    return total;
}

// KiB of a process's memory that it alone has written (its heaps, the tables of the fonts it
// opened); -1 where its maps cannot be read (a sandboxed renderer of a normal user's run).
qint64 privateDirtyKib(qint64 pid)
{
    QFile rollup(u"/proc/%1/smaps_rollup"_s.arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Private_Dirty:"))
            return line.mid(14).simplified().split(' ').value(0).toLongLong();
    return -1;
}

// A page of Chinese text in the one sans-serif face at each of these pixel sizes, laid out by its
// script before it ends loading.
QByteArray chineseTextPage(std::initializer_list<int> pixelSizes)
{
    QByteArray body;
    for (int size : pixelSizes)
        body += "<p style=\"font:" + QByteArray::number(size) + "px sans-serif\">中文字体大小不同，字形相同</p>";
    return "<!DOCTYPE html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><body>" + body
        + "<script>document.body.offsetHeight</script></body></html>";
}

// The program's own processes whose command line holds the flag.
int childrenWith(const QByteArray &flag)
{
    int found = 0;
    for (qint64 child : childProcesses(QCoreApplication::applicationPid())) {
        QFile commandLine(u"/proc/%1/cmdline"_s.arg(child));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().split('\0').contains(flag))
            ++found;
    }
    return found;
}

} // namespace

class SearchWireTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    SearchWireTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(openOnTheWire());
        QVERIFY(!m_searchCurrentTab->isEnabled());
    }

    // Once the window has painted, every view sets up its page and its renderer, so that the
    // first search's requests leave at once; nothing is loaded until a search.
    void viewsAreSetUpBeforeTheFirstSearch()
    {
        const QList<BrowserView *> views = browserViews(m_window);
        QCOMPARE(views.size(), qsizetype(search::kEngineCount + 2));
        for (BrowserView *view : views)
            QTRY_VERIFY2_WITH_TIMEOUT(hasPage(view) && view->page()->renderProcessPid() > 0,
                                      qPrintable(view->objectName()), kLoadTimeout);
        QTest::qWait(500);
        QCOMPARE(received(), QByteArrayList());
        for (BrowserView *view : views)
            QVERIFY2(view->url().isEmpty() || view->url() == QUrl(u"about:blank"_s),
                     qPrintable(view->url().toString()));
    }

    // A renderer runs the script engine's built-in functions where the library holds them, shared
    // by all eleven: a copy of its own in each (1.4 MiB, for calls with short jumps) would cost the
    // program more than a tenth of a renderer's memory. What a renderer has compiled of the empty
    // document stays far below that.
    void renderersShareTheScriptEnginesBuiltIns()
    {
        for (BrowserView *view : browserViews(m_window)) {
            QTRY_VERIFY_WITH_TIMEOUT(hasPage(view) && view->page()->renderProcessPid() > 0, kLoadTimeout);
            const qint64 kib = ownExecutableKib(view->page()->renderProcessPid());
            if (kib < 0)
                QSKIP("a renderer's memory map cannot be read (sandboxed)");
            QVERIFY2(kib < 1024, qPrintable(u"%1: %2 KiB"_s.arg(view->objectName()).arg(kib)));
        }
    }

    // Text of one face at many sizes opens that face once in the page's process: a large CJK face
    // holds 1 MiB of tables there for each time it is opened, and a results page sets its Chinese
    // text at half a dozen sizes.
    void textOfOneFaceSharesItAtEverySize()
    {
        const QList<BrowserView *> views = browserViews(m_window);
        QVERIFY(views.size() >= 2);
        m_server.setResponse("/one-size",
                             {200, "text/html; charset=utf-8", chineseTextPage({16, 16, 16, 16, 16, 16, 16, 16})});
        m_server.setResponse("/eight-sizes",
                             {200, "text/html; charset=utf-8", chineseTextPage({11, 13, 16, 19, 22, 26, 31, 37})});
        const std::pair<BrowserView *, const char *> pages[] = {{views[0], "http://fonts-one.test/one-size"},
                                                                {views[1], "http://fonts-eight.test/eight-sizes"}};
        qint64 kib[2] = {};
        for (int index = 0; index < 2; ++index) {
            BrowserView *view = pages[index].first;
            QTRY_VERIFY_WITH_TIMEOUT(hasPage(view) && view->page()->renderProcessPid() > 0, kLoadTimeout);
            QSignalSpy loaded(view, &QWebEngineView::loadFinished);
            view->setUrl(QUrl(QString::fromLatin1(pages[index].second)));
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeout);
            QVERIFY(loaded.first().first().toBool());
        }
        QTest::qWait(kQuietTime);
        for (int index = 0; index < 2; ++index) {
            kib[index] = privateDirtyKib(pages[index].first->page()->renderProcessPid());
            if (kib[index] < 0)
                QSKIP("a renderer's memory map cannot be read (sandboxed)");
        }
        // Seven more openings of Noto Sans CJK would be some 7 MiB.
        QVERIFY2(kib[1] - kib[0] < 2048,
                 qPrintable(u"one size: %1 KiB, eight sizes: %2 KiB"_s.arg(kib[0]).arg(kib[1])));
    }

    // One zygote forks the page processes. The program has no use for the second one Chromium
    // keeps to start processes outside the sandbox: it would only sit idle, holding memory.
    void oneZygote()
    {
        QTRY_VERIFY_WITH_TIMEOUT(childrenWith("--type=zygote") >= 1, kLoadTimeout);
        QTest::qWait(kQuietTime);
        QCOMPARE(childrenWith("--type=zygote"), 1);
    }

    // Every view's process and its channels take descriptors. The table of descriptors is grown
    // before the program has threads, to room for a thousand: grown while they run, the main
    // thread would wait on them all, while setting up the views or in the middle of a search.
    void firstSearchNeedsNoLargerDescriptorTable()
    {
        const int before = descriptorTableSize();
        if (before == 0)
            QSKIP("this system does not tell the size of a process's descriptor table");
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
        QVERIFY2(before >= int(qMin<rlim_t>(limit.rlim_cur, 1024)), QByteArray::number(before));
        m_server.clearRequests();
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(received().size() >= search::kEngineCount + 2, kLoadTimeout);
        QTest::qWait(kQuietTime); // the views' processes have started and taken their channels
        QCOMPARE(descriptorTableSize(), before);
    }

    void searchAllSendsNineImageSearches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArrayList>("literal"); // some of the expected requests, byte for byte
        QTest::newRow("start text") << u"Lumeca在线综合服务中心"_s
                                    << QByteArrayList{
                                           "p.iask.com /p?k=Lumeca%D4%DA%CF%DF%D7%DB%BA%CF%B7%FE%CE%F1%D6%D0%D0%C4"};
        QTest::newRow("chinese")
            << u"中文 图片"_s
            << QByteArrayList{
                   "image.baidu.com /i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=%D6%D0%CE%C4+%CD%BC%C6%AC&z=0",
                   "images.google.com /images?q=%D6%D0%CE%C4+%CD%BC%C6%AC&hl=zh-CN&btnG=%E6%90%9C%25",
                   "image.zhongsou.com /i?w=%D6%D0%CE%C4+%CD%BC%C6%AC&t=&l=",
               };
        // "~" is the one byte the form encoding escapes and QUrl unescapes again: it is unreserved, and
        // an address means the same with "~" as with "%7E".
        QTest::newRow("reserved characters")
            << u"a&b=c#d%e+f ~g"_s << QByteArrayList{"search.tom.com /searchpic.php?word=a%26b%3Dc%23d%25e%2Bf+~g"};
        QTest::newRow("empty") << QString()
                               << QByteArrayList{"p.iask.com /p?k=", "image.yisou.com /search?p=",
                                                 "image.cn.yahoo.com /search?p=&source=ysearch_img_hp_search&pid="};
    }

    void searchAllSendsNineImageSearches()
    {
        QFETCH(QString, query);
        QFETCH(QByteArrayList, literal);
        m_queryBox->setText(query);
        QCOMPARE(m_queryBox->text(), query);

        QByteArrayList expected;
        const Text queryText = m_window->services().textProperty("编辑框1", Property::Content);
        for (int tab : search::kSearchOrder)
            expected.append(onTheWire(imageSearchOf(search::definedEngines()[std::size_t(tab)], queryText)));
        expected.append("www.lumeca.com /gg/so1.htm");
        expected.append("www.lumeca.com /");
        verifyLiterals(expected, literal);
        if (QTest::currentTestFailed())
            return;

        m_server.clearRequests();
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        expectExactly(expected);
    }

    void completionTickEnablesSearchCurrentTab()
    {
        m_server.clearRequests();
        QElapsedTimer sinceClick;
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        sinceClick.start();
        QTimer *timer = m_window->timer("时钟1");
        QVERIFY(timer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(received().size(), 11, kLoadTimeout);

        // The tick ends the waiting and loads nothing.
        m_server.clearRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
        QVERIFY2(sinceClick.elapsed() >= 2800, qPrintable(QString::number(sinceClick.elapsed())));
        QVERIFY(m_searchCurrentTab->isEnabled());
        QTest::qWait(kQuietTime);
        QCOMPARE(received(), QByteArrayList());
    }

    void searchCurrentTabSendsWebSearch_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArrayList>("literal");
        const QString chinese = u"中文 图片"_s;
        QTest::newRow("3 网易") << 3 << chinese << QByteArrayList{"so.163.com /so.php?q=%D6%D0%CE%C4+%CD%BC%C6%AC"};
        QTest::newRow("7 中搜, two slots")
            << 7 << chinese
            << QByteArrayList{"p.zhongsou.com /p?word=%D6%D0%CE%C4+%CD%BC%C6%AC&w=%D6%D0%CE%C4+%CD%BC%C6%AC&dt=1"};
        QTest::newRow("1 Google")
            << 1 << u"c++"_s
            << QByteArrayList{"www.google.com /search?hl=zh-CN&q=c%2B%2B&btnG=Google+%E6%90%9C%E7%B4%A2&lr="};
        QTest::newRow("2 雅虎") << 2 << u"abc"_s
                                << QByteArrayList{
                                       "cns.3721.com /cns.dll?argse=new3721&fw=home&p=abc%20&submit=%CB%D1+%CB%F7"};
        QTest::newRow("7 again") << 7 << QString() << QByteArrayList{"p.zhongsou.com /p?word=&w=&dt=1"};
        QTest::newRow("9 Lumeca") << 9 << chinese << QByteArrayList{};
        QTest::newRow("0 百度") << 0 << u"abc"_s << QByteArrayList{"www.baidu.com /s?wd=abc&cl=3"};
    }

    void searchCurrentTabSendsWebSearch()
    {
        QFETCH(int, tab);
        QFETCH(QString, query);
        QFETCH(QByteArrayList, literal);
        m_queryBox->setText(query);
        m_tabs->tabBar()->setCurrentIndex(tab);
        QCOMPARE(m_window->services().intProperty("选择夹1", Property::CurrentTab), tab);

        QByteArrayList expected;
        if (tab < search::kEngineCount)
            expected.append(onTheWire(webSearchOf(search::definedEngines()[std::size_t(tab)],
                                                  m_window->services().textProperty("编辑框1", Property::Content))));
        expected.append("www.lumeca.com /");
        verifyLiterals(expected, literal);
        if (QTest::currentTestFailed())
            return;

        m_server.clearRequests();
        QTest::mouseClick(m_searchCurrentTab, Qt::LeftButton);
        expectExactly(expected);
        QCOMPARE(m_window->services().intProperty("选择夹1", Property::CurrentTab), tab);
    }

    void badQueryArrivesWhole_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("beyond GBK") << u"a😀b 👍🏽 𠀀𪚥 €"_s;
        QString controls = u"x"_s;
        for (char16_t code = 1; code < 0x20; ++code)
            controls += QChar(code);
        controls += u"\u007f\u0085\u200b\u202e y"_s;
        QTest::newRow("control characters") << controls;
        QTest::newRow("tabs") << u"\tleading\tand\t\ttrailing\t"_s;
        QTest::newRow("100000 characters") << u"中文 a&%+"_s.repeated(100'000 / 7 + 1).left(100'000);
    }

    void badQueryArrivesWhole()
    {
        QFETCH(QString, query);
        m_queryBox->setText(query);
        QCOMPARE(m_queryBox->text(), query);
        const Text queryText = m_window->services().textProperty("编辑框1", Property::Content);
        QCOMPARE(fromText(queryText), query);

        QByteArrayList expected{"www.lumeca.com /gg/so1.htm", "www.lumeca.com /"};
        for (int tab : search::kSearchOrder)
            expected.append(onTheWire(imageSearchOf(search::definedEngines()[std::size_t(tab)], queryText)));

        m_server.clearRequests();
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        expectExactly(expected);
        if (QTest::currentTestFailed())
            return;

        for (const RecordedRequest &request : m_server.requests()) {
            if (request.path() == "/favicon.ico")
                continue;
            QVERIFY(request.wellFormed);
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.version, QByteArray("HTTP/1.1"));
            QVERIFY2(targetIsClean(request.target), request.target.left(200).constData());
            if (request.host() == "www.lumeca.com")
                continue;
            // The engine whose image search this is, found by host and path.
            const search::Engine *engine = nullptr;
            for (const search::Engine &candidate : search::definedEngines()) {
                if (candidate.imageSearch.querySlots() > 0
                    && onTheWire(candidate.imageSearch.pieces().first())
                           .startsWith(request.host() + ' ' + request.path() + '?'))
                    engine = &candidate;
            }
            QVERIFY2(engine, request.requestLine().left(200).constData());
            const QByteArray key = slotKey(engine->imageSearch) + '=';
            const QList<QByteArray> items = request.query().split('&');
            const auto slot = std::find_if(items.begin(), items.end(),
                                           [&](const QByteArray &item) { return item.startsWith(key); });
            QVERIFY2(slot != items.end(), key.constData());
            QCOMPARE(formDecoded(slot->mid(key.size())), query);
        }
    }

private:
    // Each literal request is among the expected ones; a miss shows the expected request of its host.
    static void verifyLiterals(const QByteArrayList &expected, const QByteArrayList &literal)
    {
        for (const QByteArray &request : literal) {
            const QByteArray host = request.left(request.indexOf(' ') + 1);
            const auto sameHost = std::find_if(expected.begin(), expected.end(),
                                               [&](const QByteArray &candidate) { return candidate.startsWith(host); });
            QVERIFY2(expected.contains(request),
                     (request + "\n   expected: " + (sameHost == expected.end() ? QByteArray("none") : *sameHost))
                         .constData());
        }
    }
};

TARNIVO_WIRE_TEST_MAIN(SearchWireTest)

#include "tst_searchwire.moc"
