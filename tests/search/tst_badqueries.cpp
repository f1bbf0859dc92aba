// Queries the addresses were never meant for: each still gives a well-formed request that
// carries the whole query.

#include "engineaddress.h"
#include "runtime/viewaddress.h"
#include "search/enginetable.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUrlQuery>

using namespace tarnivo;
using namespace tarnivo::search;
using namespace Qt::StringLiterals;

namespace {

// The whole run for the longest query, as a user would wait for it. AddressSanitizer's checks make
// every byte copied about ten times slower; its build looks for memory faults, not for speed.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kTimeLimitMs = 10000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kTimeLimitMs = 10000;
#else
constexpr qint64 kTimeLimitMs = 2000;
#endif
#else
constexpr qint64 kTimeLimitMs = 2000;
#endif

// Where a template puts the query: the key of each slot, and what the fixed text adds to the value.
struct QuerySlot {
    bool web;
    int tab;
    const char *key;
    QString suffix;
};

const QuerySlot kSlots[] = {
    {true, 0, "wd", {}},         {true, 1, "q", {}},     {true, 2, "p", u" "_s}, {true, 3, "q", {}},
    {true, 4, "_searchkey", {}}, {true, 5, "query", {}}, {true, 6, "word", {}},  {true, 7, "word", {}},
    {true, 7, "w", {}},          {true, 8, "word", {}},  {false, 0, "word", {}}, {false, 1, "q", {}},
    {false, 2, "p", {}},         {false, 3, "q", {}},    {false, 4, "k", {}},    {false, 5, "keyword", {}},
    {false, 6, "word", {}},      {false, 7, "w", {}},    {false, 8, "p", {}},
};

Text addressOf(bool web, int tab, const Text &query)
{
    const Engine &engine = definedEngines()[std::size_t(tab)];
    return web ? testing::webSearchOf(engine, query) : testing::imageSearchOf(engine, query);
}

QString decodedValue(const QUrl &url, const char *key)
{
    const QUrlQuery items(url.query(QUrl::FullyEncoded));
    QByteArray value = items.queryItemValue(QString::fromLatin1(key), QUrl::FullyEncoded).toLatin1();
    return fromText(QByteArray::fromPercentEncoding(value.replace('+', ' ')));
}

} // namespace

class BadQueriesTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wellFormedAndWhole_data();
    void wellFormedAndWhole();
};

void BadQueriesTest::wellFormedAndWhole_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("emoji") << u"a😀b 👍🏽"_s;
    QTest::newRow("ext-b ideograph") << u"𠀀𪚥"_s;
    QTest::newRow("mixed") << u"中😀𠀀 c++ & a=b #x %zz"_s;
    QTest::newRow("tabs") << u"\ta\t\tb\t"_s;
    QTest::newRow("controls") << u"\u0001\u001b\r\n\u007f\u0085\u200b\u2028"_s;
    QTest::newRow("nul") << (u"a"_s + QChar(0) + u"b"_s + QChar(0));
    QTest::newRow("100000 characters") << u"中a &%#+\t😀"_s.repeated(10000);
    QTest::newRow("only a percent") << u"%"_s;
}

void BadQueriesTest::wellFormedAndWhole()
{
    QFETCH(QString, query);
    const Text text = toText(query);
    QCOMPARE(fromText(text), query);

    QElapsedTimer clock;
    clock.start();
    for (const QuerySlot &slot : kSlots) {
        const QString where =
            u"%1 %2 %3"_s.arg(slot.web ? u"web"_s : u"image"_s).arg(slot.tab).arg(QLatin1StringView(slot.key));
        const QUrl url = requestUrl(addressOf(slot.web, slot.tab, text));
        QVERIFY2(url.isValid(), qPrintable(where + u' ' + url.errorString()));
        QCOMPARE(url.scheme(), u"http"_s);
        QVERIFY2(!url.hasFragment(), qPrintable(where));
        // The query adds no parameter of its own.
        const QUrl empty = requestUrl(addressOf(slot.web, slot.tab, {}));
        QCOMPARE(QUrlQuery(url.query(QUrl::FullyEncoded)).queryItems().size(),
                 QUrlQuery(empty.query(QUrl::FullyEncoded)).queryItems().size());
        QVERIFY2(decodedValue(url, slot.key) == query + slot.suffix, qPrintable(where));
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed < kTimeLimitMs, qPrintable(u"%1 ms"_s.arg(elapsed)));
}

QTEST_APPLESS_MAIN(BadQueriesTest)
#include "tst_badqueries.moc"
