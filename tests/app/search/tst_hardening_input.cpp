// Bad input through the real window: a query is pasted into 编辑框1 as a user pastes it (the
// clipboard and Ctrl+V), then 按钮1 and 按钮2 are clicked. Every host goes to a local recording
// server. Whatever the text, each request is well formed, its query slot decodes back to the text
// the box holds, nothing crashes, and the window keeps answering while the pages load.

#include "guitestmain.h"

#include "engineaddress.h"

#include "browserviews.h"
#include "loopwatch.h"
#include "recordinghttpserver.h"
#include "wireaddress.h"
#include "wirefixture.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "runtime/viewaddress.h"
#include "search/enginetable.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>
#include <vector>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

// After the last expected request, how long the wire must stay quiet.
constexpr int kInputQuietTime = 1000;
// The longest the window may take to answer.
constexpr qint64 kAnswerTime = 1000;
// The click itself builds and hands over nine addresses of up to megabytes each: a linear amount
// of work that takes well under two seconds; a step that grew with the square of the length
// would take hours.
constexpr qint64 kClickBudget = 10000;
// Chromium loads no address longer than this (its own limit); such a view loads nothing.
constexpr qsizetype kChromiumAddressLimit = 2 * 1024 * 1024;

QString fromUtf16(std::initializer_list<char16_t> units)
{
    return QString(reinterpret_cast<const QChar *>(std::data(units)), qsizetype(units.size()));
}

// The row whose template (web or image search) starts the request.
const search::AddressTemplate *templateOf(const RecordedRequest &request)
{
    for (const search::Engine &engine : search::definedEngines()) {
        for (const search::AddressTemplate *shape : {&engine.webSearch, &engine.imageSearch}) {
            if (shape->querySlots() > 0
                && onTheWire(shape->pieces().first()).startsWith(request.host() + ' ' + request.path() + '?'))
                return shape;
        }
    }
    return nullptr;
}

// The values of a template's query slots in a received target, found by their keys: what stands
// between the "?" or "&" before a slot and its "=".
QByteArrayList slotValues(const search::AddressTemplate &shape, const QByteArray &query)
{
    QByteArrayList keys;
    const QList<QByteArray> pieces = shape.pieces();
    for (qsizetype slot = 0; slot + 1 < pieces.size(); ++slot) {
        const QByteArray &before = pieces[slot];
        const qsizetype start = qMax(before.lastIndexOf('?'), before.lastIndexOf('&')) + 1;
        keys.append(before.mid(start));
    }
    QByteArrayList values;
    const QList<QByteArray> items = query.split('&');
    for (const QByteArray &key : keys) {
        for (const QByteArray &item : items) {
            if (item.startsWith(key)) {
                values.append(item.mid(key.size()));
                break;
            }
        }
    }
    return values;
}

// A form-encoded value back to its text: "+" is a space, "%XX" the byte XX, read as GB18030.
QString formDecoded(QByteArray value)
{
    return fromText(QByteArray::fromPercentEncoding(value.replace('+', ' ')));
}

// A lone surrogate is no character and no encoding holds it: it stands as U+FFFD, the
// replacement character, wherever it is. Everything else comes back as it was.
QString withLoneSurrogatesReplaced(QString text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (character.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        else if (character.isSurrogate())
            text[index] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

class HardeningInputTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    HardeningInputTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(openOnTheWire());
        // One search and its completion tick, so that 按钮2 takes clicks from the first case on.
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_searchCurrentTab->isEnabled(), 10000);
        QTest::qWait(kInputQuietTime);
    }

    void pastedQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("tab"); // the tab a click makes current after the search

        // A million characters whose addresses stay under Chromium's 2 MiB limit: all but one of
        // them stand for one byte on the wire.
        QString million = u"Tarnivo 0123456789 *-._ query "_s.repeated(1'000'000 / 30 + 1).left(999'999);
        million += u'中';
        QTest::newRow("1000000 characters") << million << 7;
        // Six bytes on the wire for each character: addresses of 6 MB, which Chromium does not load.
        QTest::newRow("1000000 characters, addresses too long") << u"中文"_s.repeated(500'000) << 2;
        QTest::newRow("beyond GBK") << u"😀👍🏽 𠀀𪚥𫠝 𰀀 \uE000\uFFFD€ 中"_s << 1;
        QTest::newRow("lone surrogates") << fromUtf16(
            {'a', 0xD800, 'b', 0xDC00, 'c', 0xDC00, 0xD800, ' ', 0xD83D, 0xDE00, 'd', 0xDBFF})
                                         << 3;
        QString controls = QString(QChar(0)) + u"nul"_s + QChar(0) + QChar(0);
        for (char16_t code = 1; code < 0x20; ++code)
            controls += QChar(code);
        controls += u"\r\n\u007f\u0085\u009f\u2028\u2029\u200b\u202e\uFEFF end"_s + QChar(0);
        QTest::newRow("control characters and NULs") << controls << 0;
    }

    void pastedQuery()
    {
        QFETCH(QString, query);
        QFETCH(int, tab);
        QVERIFY(m_tabs->currentIndex() != tab);
        // However much the program takes for the text, it ends no page for it.
        std::vector<std::unique_ptr<QSignalSpy>> pagesEnded;
        for (BrowserView *view : browserViews(m_window->clientArea()))
            pagesEnded.push_back(std::make_unique<QSignalSpy>(view->page(), &QWebEnginePage::renderProcessTerminated));
        QCOMPARE(pagesEnded.size(), std::size_t(search::kEngineCount + 2));

        QElapsedTimer timer;
        timer.start();
        paste(query);
        const qint64 pasteTime = timer.elapsed();
        QCOMPARE(m_queryBox->text().size(), query.size());
        QCOMPARE(m_queryBox->text(), query);
        const QString expectedText = withLoneSurrogatesReplaced(query);

        const Text queryText = m_window->services().textProperty("编辑框1", Property::Content);
        QByteArrayList expected{"www.lumeca.com /gg/so1.htm", "www.lumeca.com /"};
        int imageSearches = 0;
        for (int engine : search::kSearchOrder)
            imageSearches += expectOnTheWire(expected,
                                             imageSearchOf(search::definedEngines()[std::size_t(engine)], queryText));

        m_server.clearRequests();
        timer.restart();
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        const qint64 clickTime = timer.elapsed();

        // Right after the search a click on a tab, queued as the window system would deliver it,
        // is answered within a second, and the loop never stalls that long while the pages load.
        LoopWatch watch;
        watch.start();
        QSignalSpy tabChanged(m_tabs, &TabControl::currentChanged);
        const QPoint onTab = m_tabs->tabBar()->tabRect(tab).center();
        timer.restart();
        postClick(m_tabs->tabBar(), onTab);
        QVERIFY(tabChanged.wait(int(kAnswerTime)));
        const qint64 answerTime = timer.elapsed();
        QCOMPARE(m_tabs->currentIndex(), tab);
        expectExactly(expected, kInputQuietTime);
        const qint64 longestStall = watch.stop();
        qInfo("%s: paste %lld ms, click on 按钮1 %lld ms, tab click answered in %lld ms, longest stall %lld ms",
              QTest::currentDataTag(), pasteTime, clickTime, answerTime, longestStall);
        QVERIFY2(answerTime < kAnswerTime, qPrintable(QString::number(answerTime)));
        QVERIFY2(longestStall < kAnswerTime, qPrintable(QString::number(longestStall)));
        verifySlots(expectedText, imageSearches);
        if (QTest::currentTestFailed())
            return;

        // Search current tab with the same text: the web search of the tab just made current.
        QByteArrayList web{"www.lumeca.com /"};
        const int webSearches = expectOnTheWire(web,
                                                webSearchOf(search::definedEngines()[std::size_t(tab)], queryText));
        m_server.clearRequests();
        timer.restart();
        QTest::mouseClick(m_searchCurrentTab, Qt::LeftButton);
        const qint64 currentTabClickTime = timer.elapsed();
        expectExactly(web, kInputQuietTime);
        verifySlots(expectedText, webSearches);
        qInfo("%s: click on 按钮2 %lld ms", QTest::currentDataTag(), currentTabClickTime);
        for (const auto &ended : pagesEnded)
            QCOMPARE(ended->count(), 0);
        QVERIFY2(clickTime < kClickBudget, qPrintable(QString::number(clickTime)));
        QVERIFY2(currentTabClickTime < kClickBudget, qPrintable(QString::number(currentTabClickTime)));
    }

private:
    // As a user pastes: the text on the clipboard, everything in the box selected, Ctrl+V.
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        m_queryBox->setFocus();
        m_queryBox->selectAll();
        QTest::keyClick(m_queryBox, Qt::Key_V, Qt::ControlModifier);
    }

    // Adds the request an address makes to the expected ones, if Chromium loads it at all; 1 when
    // it does.
    static int expectOnTheWire(QByteArrayList &expected, const Text &address)
    {
        if (requestUrl(address).toEncoded().size() > kChromiumAddressLimit)
            return 0;
        expected.append(onTheWire(address));
        return 1;
    }

    static void postClick(QWidget *widget, QPoint position)
    {
        const QPointF local(position);
        const QPointF global(widget->mapToGlobal(position));
        QCoreApplication::postEvent(
            widget,
            new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            widget,
            new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    // Every engine request since the last clear is well formed and clean, and each of its query
    // slots decodes back to the text.
    void verifySlots(const QString &text, int engineRequests)
    {
        int checked = 0;
        for (const RecordedRequest &request : m_server.requests()) {
            if (request.path() == "/favicon.ico")
                continue;
            QVERIFY(request.wellFormed);
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.version, QByteArray("HTTP/1.1"));
            QVERIFY2(targetIsClean(request.target), request.target.left(200).constData());
            if (request.host() == "www.lumeca.com")
                continue;
            const search::AddressTemplate *shape = templateOf(request);
            QVERIFY2(shape, request.requestLine().left(200).constData());
            const QByteArrayList values = slotValues(*shape, request.query());
            QCOMPARE(values.size(), shape->querySlots());
            for (const QByteArray &value : values) {
                const QString decoded = formDecoded(value);
                QVERIFY2(decoded == text, qPrintable(request.requestLine().left(200)));
            }
            ++checked;
        }
        QCOMPARE(checked, engineRequests);
    }
};

TARNIVO_WIRE_TEST_MAIN(HardeningInputTest)

#include "tst_hardening_input.moc"
