// The engine table's addresses, byte for byte, and the requests a browser view makes of them.

#include "engineaddress.h"
#include "runtime/viewaddress.h"
#include "search/enginetable.h"

#include <QTest>

using namespace tarnivo;
using namespace tarnivo::search;
using namespace Qt::StringLiterals;

namespace {

// Rows carry this as an int, since the "kind" column is declared int and QTest then needs no
// metatype for a local enum. Being unscoped, its values compare directly with the int fetched
// back.
enum Kind { Web, Image };

// Joins through the test helpers in place of a command or a view. A kind other than Web takes the
// image branch, and tab is used unchecked as an index into definedEngines(), so it must be 0 to 8:
// tab 9 has a caption and a view but no engine. query must already be bytes in the engine's
// encoding, which is why addresses() passes it through toText.
Text addressOf(int kind, int tab, const Text &query)
{
    const Engine &engine = definedEngines()[std::size_t(tab)];
    return kind == Web ? testing::webSearchOf(engine, query) : testing::imageSearchOf(engine, query);
}

// wire: the bytes of the request when they are not the address's own.
void row(const char *name, Kind kind, int tab, const QString &query, const char *address, const char *wire,
         const char *host, const char *path)
{
    // The stream order must equal the addColumn order in addresses_data: kind, tab, query,
    // address, wire, host, path. QTest checks each value's type against its column, so the enum is
    // cast to int and the char pointers are wrapped in the declared types. An empty wire is stored
    // as an empty array, which addresses() reads as "same as address".
    QTest::newRow(name) << int(kind) << tab << query << QByteArray(address) << QByteArray(wire)
                        << QString::fromUtf8(host) << QString::fromUtf8(path);
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs them by name: x_data() runs
// first and fills the table, then x() runs once per row. Renaming one of a pair without the other
// separates them, and QFETCH then finds no data. Slots without a _data partner run once and hold
// their own inputs.
class SearchAddressesTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabsAndViews_data();
    void tabsAndViews();
    void formEncoding_data();
    void formEncoding();
    void formEncodingKeepsEveryByte();
    void addresses_data();
    void addresses();
    void eachQuerySlotTakesItsOwnQuery();
    void noAddressWithoutAQuerySlot_data();
    void noAddressWithoutAQuerySlot();
    void makersPages();
    void requestBytes_data();
    void requestBytes();
};

// Caption and view receive the same string, so the table demands that a tab's caption and the name
// of its browser view are equal.
void SearchAddressesTest::tabsAndViews_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("view");
    // Position is the tab number, used as the index into both definedEngines() and ui::kTabViews;
    // reordering the engines means reordering this list. The literals are UTF-8, hence fromUtf8
    // below.
    const char *const names[] = {"百度", "Google", "雅虎", "网易", "新浪", "搜狐", "Tom", "中搜", "一搜", "Lumeca"};
    for (int tab = 0; tab < 10; ++tab)
        QTest::addRow("%d", tab) << tab << QString::fromUtf8(names[tab]) << QString::fromUtf8(names[tab]);
}

void SearchAddressesTest::tabsAndViews()
{
    QFETCH(int, tab);
    QFETCH(QString, caption);
    QFETCH(QString, view);
    // Compared ahead of the early return so that all ten tabs are covered, the one without an
    // engine included.
    QCOMPARE(qs(ui::kTabViews[std::size_t(tab)]), view);
    // The maker's tab has no engine: the search commands give its view the home page.
    if (tab == 9) {
        QCOMPARE(qs(ui::kHomeTabCaption), caption);
        // Leaves before 9 can be used as an index into definedEngines().
        return;
    }
    const Engine &engine = definedEngines()[std::size_t(tab)];
    QCOMPARE(qs(engine.caption), caption);
    // Tab 7 sends the query under two names: abc becomes word=abc&w=abc. The other engines have
    // one slot for a web search.
    QCOMPARE(engine.webSearch.querySlots(), tab == 7 ? 2 : 1);
    QCOMPARE(engine.imageSearch.querySlots(), 1);
    // Holds for all nine engines, Google included, so 中文 goes out as %D6%D0%CE%C4 and not as its
    // UTF-8 bytes.
    QCOMPARE(engine.encoding, QueryEncoding::Gbk);
}

// Both columns are byte arrays because formEncode works on bytes that are already in the engine's
// encoding; it knows nothing of characters. The named rows pin single rules and give a readable
// failure, while the last row sweeps all 256 values.
void SearchAddressesTest::formEncoding_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("letters and digits") << "AZaz09Qq"_ba
                                        << "AZaz09Qq"_ba;
    QTest::newRow("kept marks") << "*-._"_ba
                                << "*-._"_ba;
    // Leading, trailing and doubled spaces are neither trimmed nor merged: six bytes in, six bytes
    // out.
    QTest::newRow("space") << " a  b "_ba
                           << "+a++b+"_ba;
    // A plus has to be escaped because a bare + already means a space; left alone, c++ would be
    // read back as c and two spaces.
    QTest::newRow("plus") << "c++"_ba
                          << "c%2B%2B"_ba;
    // Left bare, & would end the parameter and # would end the query part, cutting the user's text
    // short.
    QTest::newRow("address delimiters") << "&=#%?/:@;"_ba
                                        << "%26%3D%23%25%3F%2F%3A%40%3B"_ba;
    // The tilde is escaped here and * is kept, the reverse of what QByteArray::toPercentEncoding
    // does by default, so that function can't simply stand in for formEncode.
    QTest::newRow("other marks") << "~!'()$,[]"_ba
                                 << "%7E%21%27%28%29%24%2C%5B%5D"_ba;
    QTest::newRow("unsafe") << "\"<>\\^`{|}"_ba
                            << "%22%3C%3E%5C%5E%60%7B%7C%7D"_ba;
    // The length is given because the first byte is NUL: built from the pointer alone the array
    // would be empty. The small values also pin the leading zero, %01 and not %1.
    QTest::newRow("controls") << QByteArray("\0\x01\t\n\r\x1f\x7f", 7) << "%00%01%09%0A%0D%1F%7F"_ba;
    // Where char is signed these bytes are negative, so an encoder that widens them without going
    // through an unsigned type would print more than two hex digits.
    QTest::newRow("high bytes") << "\x80\xa1\xfe\xff"_ba
                                << "%80%A1%FE%FF"_ba;
    // toText yields GBK bytes: 中 is D6 D0 and 文 is CE C4, four bytes and four escapes.
    QTest::newRow("gbk") << toText(u"中文") << "%D6%D0%CE%C4"_ba;
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Every byte against the definition: ASCII letters, digits and *-._ as they are, a space as +,
    // every other byte as %XX in upper case.
    QByteArray everyByte;
    // Built from the rule alone, without calling formEncode, so the two can disagree. Byte 9 shows
    // the last branch: number gives "9", rightJustified pads it to "09", and the result is %09.
    // Byte 0 also lands there, as the view over "*-._" stops before the literal's terminating NUL.
    QByteArray byDefinition;
    for (int byte = 0; byte < 256; ++byte) {
        const char character = char(byte);
        everyByte.append(character);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || QByteArrayView("*-._").contains(character))
            byDefinition.append(character);
        else if (byte == ' ')
            byDefinition.append('+');
        else
            byDefinition.append('%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0'));
    }
    QTest::newRow("every byte") << everyByte << byDefinition;
}

void SearchAddressesTest::formEncoding()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, encoded);
    QCOMPARE(formEncode(query), encoded);
}

// Checks two properties without an expected string: the output uses no character outside the
// permitted set, and decoding it gives back the input. A lossy or ambiguous mapping fails the
// second even if its output looks well formed.
void SearchAddressesTest::formEncodingKeepsEveryByte()
{
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));
    // The set tested below is the unescaped characters plus the two the encoder introduces itself,
    // + for a space and % for an escape.
    const Text encoded = formEncode(everyByte);
    for (char character : encoded)
        QVERIFY2(
            QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-._+%").contains(character),
            encoded.constData());
    // Plus signs must turn into spaces before the escapes are decoded. Space and plus encode as
    // "+%2B"; replacing first gives " %2B" and then " +", while decoding first gives "++" and then
    // two spaces. Text(encoded) makes a copy because replace changes the array in place.
    QCOMPARE(QByteArray::fromPercentEncoding(Text(encoded).replace('+', ' ')), everyByte);
}

// Nine engines, two kinds and four queries make 72 rows. The queries are empty, plain ASCII,
// Chinese, and one full of characters that have a meaning in addresses. Expected addresses are
// written out whole instead of being assembled, so a changed parameter, order or host in the
// engine table shows up here.
void SearchAddressesTest::addresses_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");

    // clang-format off
    row("web 0 百度 empty", Web, 0, u""_s, "http://www.baidu.com/s?wd=&cl=3", "", "www.baidu.com", "/s");
    row("web 0 百度 abc", Web, 0, u"abc"_s, "http://www.baidu.com/s?wd=abc&cl=3", "", "www.baidu.com", "/s");
    // Four characters become eight GBK bytes, each escaped: 中 %D6%D0, 文 %CE%C4, 搜 %CB%D1, 索
    // %CB%F7.
    row("web 0 百度 chinese", Web, 0, u"中文搜索"_s, "http://www.baidu.com/s?wd=%D6%D0%CE%C4%CB%D1%CB%F7&cl=3", "", "www.baidu.com", "/s");
    // The query's own "%20" is three typed characters, not an escape, so its % becomes %25 and the
    // result is %2520. A server decoding once gets "%20" back and not a space.
    row("web 0 百度 specials", Web, 0, u"c++ & a=b #1 %20"_s, "http://www.baidu.com/s?wd=c%2B%2B+%26+a%3Db+%231+%2520&cl=3", "", "www.baidu.com", "/s");
    // The btnG bytes and the empty lr= belong to the fixed text: they are compared as they stand
    // and do not pass through the query's encoding.
    row("web 1 Google empty", Web, 1, u""_s, "http://www.google.com/search?hl=zh-CN&q=&btnG=Google+%E6%90%9C%E7%B4%A2&lr=", "", "www.google.com", "/search");
    row("web 1 Google abc", Web, 1, u"abc"_s, "http://www.google.com/search?hl=zh-CN&q=abc&btnG=Google+%E6%90%9C%E7%B4%A2&lr=", "", "www.google.com", "/search");
    row("web 1 Google chinese", Web, 1, u"中文搜索"_s, "http://www.google.com/search?hl=zh-CN&q=%D6%D0%CE%C4%CB%D1%CB%F7&btnG=Google+%E6%90%9C%E7%B4%A2&lr=", "", "www.google.com", "/search");
    row("web 1 Google specials", Web, 1, u"c++ & a=b #1 %20"_s, "http://www.google.com/search?hl=zh-CN&q=c%2B%2B+%26+a%3Db+%231+%2520&btnG=Google+%E6%90%9C%E7%B4%A2&lr=", "", "www.google.com", "/search");
    // The %20 after p= is fixed text following the slot, so it is there even for an empty query. A
    // space typed by the user would appear as + instead.
    row("web 2 雅虎 empty", Web, 2, u""_s, "http://cns.3721.com/cns.dll?argse=new3721&fw=home&p=%20&submit=%CB%D1+%CB%F7", "", "cns.3721.com", "/cns.dll");
    row("web 2 雅虎 abc", Web, 2, u"abc"_s, "http://cns.3721.com/cns.dll?argse=new3721&fw=home&p=abc%20&submit=%CB%D1+%CB%F7", "", "cns.3721.com", "/cns.dll");
    row("web 2 雅虎 chinese", Web, 2, u"中文搜索"_s, "http://cns.3721.com/cns.dll?argse=new3721&fw=home&p=%D6%D0%CE%C4%CB%D1%CB%F7%20&submit=%CB%D1+%CB%F7", "", "cns.3721.com", "/cns.dll");
    row("web 2 雅虎 specials", Web, 2, u"c++ & a=b #1 %20"_s, "http://cns.3721.com/cns.dll?argse=new3721&fw=home&p=c%2B%2B+%26+a%3Db+%231+%2520%20&submit=%CB%D1+%CB%F7", "", "cns.3721.com", "/cns.dll");
    row("web 3 网易 empty", Web, 3, u""_s, "http://so.163.com/so.php?q=", "", "so.163.com", "/so.php");
    row("web 3 网易 abc", Web, 3, u"abc"_s, "http://so.163.com/so.php?q=abc", "", "so.163.com", "/so.php");
    row("web 3 网易 chinese", Web, 3, u"中文搜索"_s, "http://so.163.com/so.php?q=%D6%D0%CE%C4%CB%D1%CB%F7", "", "so.163.com", "/so.php");
    row("web 3 网易 specials", Web, 3, u"c++ & a=b #1 %20"_s, "http://so.163.com/so.php?q=c%2B%2B+%26+a%3Db+%231+%2520", "", "so.163.com", "/so.php");
    row("web 4 新浪 empty", Web, 4, u""_s, "http://www.iask.com/cgi-bin/search/search.cgi?_searchkey=&_lk=", "", "www.iask.com", "/cgi-bin/search/search.cgi");
    row("web 4 新浪 abc", Web, 4, u"abc"_s, "http://www.iask.com/cgi-bin/search/search.cgi?_searchkey=abc&_lk=", "", "www.iask.com", "/cgi-bin/search/search.cgi");
    row("web 4 新浪 chinese", Web, 4, u"中文搜索"_s, "http://www.iask.com/cgi-bin/search/search.cgi?_searchkey=%D6%D0%CE%C4%CB%D1%CB%F7&_lk=", "", "www.iask.com", "/cgi-bin/search/search.cgi");
    row("web 4 新浪 specials", Web, 4, u"c++ & a=b #1 %20"_s, "http://www.iask.com/cgi-bin/search/search.cgi?_searchkey=c%2B%2B+%26+a%3Db+%231+%2520&_lk=", "", "www.iask.com", "/cgi-bin/search/search.cgi");
    row("web 5 搜狐 empty", Web, 5, u""_s, "http://www.sogou.com/sohu?query=&pid=01001400", "", "www.sogou.com", "/sohu");
    row("web 5 搜狐 abc", Web, 5, u"abc"_s, "http://www.sogou.com/sohu?query=abc&pid=01001400", "", "www.sogou.com", "/sohu");
    row("web 5 搜狐 chinese", Web, 5, u"中文搜索"_s, "http://www.sogou.com/sohu?query=%D6%D0%CE%C4%CB%D1%CB%F7&pid=01001400", "", "www.sogou.com", "/sohu");
    row("web 5 搜狐 specials", Web, 5, u"c++ & a=b #1 %20"_s, "http://www.sogou.com/sohu?query=c%2B%2B+%26+a%3Db+%231+%2520&pid=01001400", "", "www.sogou.com", "/sohu");
    row("web 6 Tom empty", Web, 6, u""_s, "http://search.tom.com/search.php?word=", "", "search.tom.com", "/search.php");
    row("web 6 Tom abc", Web, 6, u"abc"_s, "http://search.tom.com/search.php?word=abc", "", "search.tom.com", "/search.php");
    row("web 6 Tom chinese", Web, 6, u"中文搜索"_s, "http://search.tom.com/search.php?word=%D6%D0%CE%C4%CB%D1%CB%F7", "", "search.tom.com", "/search.php");
    row("web 6 Tom specials", Web, 6, u"c++ & a=b #1 %20"_s, "http://search.tom.com/search.php?word=c%2B%2B+%26+a%3Db+%231+%2520", "", "search.tom.com", "/search.php");
    // One query fills both slots here; eachQuerySlotTakesItsOwnQuery gives them different ones.
    row("web 7 中搜 empty", Web, 7, u""_s, "http://p.zhongsou.com/p?word=&w=&dt=1", "", "p.zhongsou.com", "/p");
    row("web 7 中搜 abc", Web, 7, u"abc"_s, "http://p.zhongsou.com/p?word=abc&w=abc&dt=1", "", "p.zhongsou.com", "/p");
    row("web 7 中搜 chinese", Web, 7, u"中文搜索"_s, "http://p.zhongsou.com/p?word=%D6%D0%CE%C4%CB%D1%CB%F7&w=%D6%D0%CE%C4%CB%D1%CB%F7&dt=1", "", "p.zhongsou.com", "/p");
    row("web 7 中搜 specials", Web, 7, u"c++ & a=b #1 %20"_s, "http://p.zhongsou.com/p?word=c%2B%2B+%26+a%3Db+%231+%2520&w=c%2B%2B+%26+a%3Db+%231+%2520&dt=1", "", "p.zhongsou.com", "/p");
    row("web 8 一搜 empty", Web, 8, u""_s, "http://www.yeeyoo.com/search.aspx?word=&submit=%D2%DA%D3%D1%CB%D1%CB%F7&tar=search.aspx", "", "www.yeeyoo.com", "/search.aspx");
    row("web 8 一搜 abc", Web, 8, u"abc"_s, "http://www.yeeyoo.com/search.aspx?word=abc&submit=%D2%DA%D3%D1%CB%D1%CB%F7&tar=search.aspx", "", "www.yeeyoo.com", "/search.aspx");
    row("web 8 一搜 chinese", Web, 8, u"中文搜索"_s, "http://www.yeeyoo.com/search.aspx?word=%D6%D0%CE%C4%CB%D1%CB%F7&submit=%D2%DA%D3%D1%CB%D1%CB%F7&tar=search.aspx", "", "www.yeeyoo.com", "/search.aspx");
    row("web 8 一搜 specials", Web, 8, u"c++ & a=b #1 %20"_s, "http://www.yeeyoo.com/search.aspx?word=c%2B%2B+%26+a%3Db+%231+%2520&submit=%D2%DA%D3%D1%CB%D1%CB%F7&tar=search.aspx", "", "www.yeeyoo.com", "/search.aspx");
    row("image 0 百度 empty", Image, 0, u""_s, "http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=&z=0", "", "image.baidu.com", "/i");
    row("image 0 百度 abc", Image, 0, u"abc"_s, "http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=abc&z=0", "", "image.baidu.com", "/i");
    row("image 0 百度 chinese", Image, 0, u"中文搜索"_s, "http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=%D6%D0%CE%C4%CB%D1%CB%F7&z=0", "", "image.baidu.com", "/i");
    row("image 0 百度 specials", Image, 0, u"c++ & a=b #1 %20"_s, "http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=c%2B%2B+%26+a%3Db+%231+%2520&z=0", "", "image.baidu.com", "/i");
    // The fixed text ends in a lone %, which is no complete escape. The joined address keeps it
    // byte for byte, while the request carries it as %25; this engine's image rows are therefore
    // the ones that fill in wire.
    row("image 1 Google empty", Image, 1, u""_s, "http://images.google.com/images?q=&hl=zh-CN&btnG=%E6%90%9C%", "http://images.google.com/images?q=&hl=zh-CN&btnG=%E6%90%9C%25", "images.google.com", "/images");
    row("image 1 Google abc", Image, 1, u"abc"_s, "http://images.google.com/images?q=abc&hl=zh-CN&btnG=%E6%90%9C%", "http://images.google.com/images?q=abc&hl=zh-CN&btnG=%E6%90%9C%25", "images.google.com", "/images");
    row("image 1 Google chinese", Image, 1, u"中文搜索"_s, "http://images.google.com/images?q=%D6%D0%CE%C4%CB%D1%CB%F7&hl=zh-CN&btnG=%E6%90%9C%", "http://images.google.com/images?q=%D6%D0%CE%C4%CB%D1%CB%F7&hl=zh-CN&btnG=%E6%90%9C%25", "images.google.com", "/images");
    row("image 1 Google specials", Image, 1, u"c++ & a=b #1 %20"_s, "http://images.google.com/images?q=c%2B%2B+%26+a%3Db+%231+%2520&hl=zh-CN&btnG=%E6%90%9C%", "http://images.google.com/images?q=c%2B%2B+%26+a%3Db+%231+%2520&hl=zh-CN&btnG=%E6%90%9C%25", "images.google.com", "/images");
    row("image 2 雅虎 empty", Image, 2, u""_s, "http://image.cn.yahoo.com/search?p=&source=ysearch_img_hp_search&pid=", "", "image.cn.yahoo.com", "/search");
    row("image 2 雅虎 abc", Image, 2, u"abc"_s, "http://image.cn.yahoo.com/search?p=abc&source=ysearch_img_hp_search&pid=", "", "image.cn.yahoo.com", "/search");
    row("image 2 雅虎 chinese", Image, 2, u"中文搜索"_s, "http://image.cn.yahoo.com/search?p=%D6%D0%CE%C4%CB%D1%CB%F7&source=ysearch_img_hp_search&pid=", "", "image.cn.yahoo.com", "/search");
    row("image 2 雅虎 specials", Image, 2, u"c++ & a=b #1 %20"_s, "http://image.cn.yahoo.com/search?p=c%2B%2B+%26+a%3Db+%231+%2520&source=ysearch_img_hp_search&pid=", "", "image.cn.yahoo.com", "/search");
    row("image 3 网易 empty", Image, 3, u""_s, "http://image.163.com/picSearch.php?q=&tp=0", "", "image.163.com", "/picSearch.php");
    row("image 3 网易 abc", Image, 3, u"abc"_s, "http://image.163.com/picSearch.php?q=abc&tp=0", "", "image.163.com", "/picSearch.php");
    row("image 3 网易 chinese", Image, 3, u"中文搜索"_s, "http://image.163.com/picSearch.php?q=%D6%D0%CE%C4%CB%D1%CB%F7&tp=0", "", "image.163.com", "/picSearch.php");
    row("image 3 网易 specials", Image, 3, u"c++ & a=b #1 %20"_s, "http://image.163.com/picSearch.php?q=c%2B%2B+%26+a%3Db+%231+%2520&tp=0", "", "image.163.com", "/picSearch.php");
    row("image 4 新浪 empty", Image, 4, u""_s, "http://p.iask.com/p?k=", "", "p.iask.com", "/p");
    row("image 4 新浪 abc", Image, 4, u"abc"_s, "http://p.iask.com/p?k=abc", "", "p.iask.com", "/p");
    row("image 4 新浪 chinese", Image, 4, u"中文搜索"_s, "http://p.iask.com/p?k=%D6%D0%CE%C4%CB%D1%CB%F7", "", "p.iask.com", "/p");
    row("image 4 新浪 specials", Image, 4, u"c++ & a=b #1 %20"_s, "http://p.iask.com/p?k=c%2B%2B+%26+a%3Db+%231+%2520", "", "p.iask.com", "/p");
    row("image 5 搜狐 empty", Image, 5, u""_s, "http://pic.sogou.com/imgsearch.jsp?keyword=&sogouhome=", "", "pic.sogou.com", "/imgsearch.jsp");
    row("image 5 搜狐 abc", Image, 5, u"abc"_s, "http://pic.sogou.com/imgsearch.jsp?keyword=abc&sogouhome=", "", "pic.sogou.com", "/imgsearch.jsp");
    row("image 5 搜狐 chinese", Image, 5, u"中文搜索"_s, "http://pic.sogou.com/imgsearch.jsp?keyword=%D6%D0%CE%C4%CB%D1%CB%F7&sogouhome=", "", "pic.sogou.com", "/imgsearch.jsp");
    row("image 5 搜狐 specials", Image, 5, u"c++ & a=b #1 %20"_s, "http://pic.sogou.com/imgsearch.jsp?keyword=c%2B%2B+%26+a%3Db+%231+%2520&sogouhome=", "", "pic.sogou.com", "/imgsearch.jsp");
    row("image 6 Tom empty", Image, 6, u""_s, "http://search.tom.com/searchpic.php?word=", "", "search.tom.com", "/searchpic.php");
    row("image 6 Tom abc", Image, 6, u"abc"_s, "http://search.tom.com/searchpic.php?word=abc", "", "search.tom.com", "/searchpic.php");
    row("image 6 Tom chinese", Image, 6, u"中文搜索"_s, "http://search.tom.com/searchpic.php?word=%D6%D0%CE%C4%CB%D1%CB%F7", "", "search.tom.com", "/searchpic.php");
    row("image 6 Tom specials", Image, 6, u"c++ & a=b #1 %20"_s, "http://search.tom.com/searchpic.php?word=c%2B%2B+%26+a%3Db+%231+%2520", "", "search.tom.com", "/searchpic.php");
    row("image 7 中搜 empty", Image, 7, u""_s, "http://image.zhongsou.com/i?w=&t=&l=", "", "image.zhongsou.com", "/i");
    row("image 7 中搜 abc", Image, 7, u"abc"_s, "http://image.zhongsou.com/i?w=abc&t=&l=", "", "image.zhongsou.com", "/i");
    row("image 7 中搜 chinese", Image, 7, u"中文搜索"_s, "http://image.zhongsou.com/i?w=%D6%D0%CE%C4%CB%D1%CB%F7&t=&l=", "", "image.zhongsou.com", "/i");
    row("image 7 中搜 specials", Image, 7, u"c++ & a=b #1 %20"_s, "http://image.zhongsou.com/i?w=c%2B%2B+%26+a%3Db+%231+%2520&t=&l=", "", "image.zhongsou.com", "/i");
    row("image 8 一搜 empty", Image, 8, u""_s, "http://image.yisou.com/search?p=", "", "image.yisou.com", "/search");
    row("image 8 一搜 abc", Image, 8, u"abc"_s, "http://image.yisou.com/search?p=abc", "", "image.yisou.com", "/search");
    row("image 8 一搜 chinese", Image, 8, u"中文搜索"_s, "http://image.yisou.com/search?p=%D6%D0%CE%C4%CB%D1%CB%F7", "", "image.yisou.com", "/search");
    row("image 8 一搜 specials", Image, 8, u"c++ & a=b #1 %20"_s, "http://image.yisou.com/search?p=c%2B%2B+%26+a%3Db+%231+%2520", "", "image.yisou.com", "/search");
    // clang-format on
}

// Two stages are checked apart: first the joined bytes, before any URL class has touched them,
// then the QUrl made from those bytes. A failure thus tells whether joining or conversion changed
// something.
void SearchAddressesTest::addresses()
{
    QFETCH(int, kind);
    QFETCH(int, tab);
    QFETCH(QString, query);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, wire);
    QFETCH(QString, host);
    QFETCH(QString, path);

    const Text joined = addressOf(kind, tab, toText(query));
    QCOMPARE(joined, address);

    const QUrl url = requestUrl(joined);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.scheme(), u"http"_s);
    QCOMPARE(url.host(), host);
    QCOMPARE(url.path(), path);
    // QUrl reports -1 when the address names no port.
    QCOMPARE(url.port(), -1);
    QVERIFY(url.userInfo().isEmpty());
    // The "specials" query contains a #; had it gone in unescaped, the rest of the address would
    // have become a fragment.
    QVERIFY(!url.hasFragment());
    // Parsing and encoding again must give the same bytes, except in rows that state a different
    // wire form.
    QCOMPARE(url.toEncoded(), wire.isEmpty() ? address : wire);
}

// Calls joinAddress directly, as the per-engine helpers take a single query and could not show
// which slot gets which one.
void SearchAddressesTest::eachQuerySlotTakesItsOwnQuery()
{
    const AddressTemplate &zhongsou = definedEngines()[7].webSearch;
    const AddressTemplate &baidu = definedEngines()[0].webSearch;
    const Text queries[] = {"one", toText(u"二 2")};
    // Slots are filled from left to right: word takes "one" and w takes "二 2", whose bytes B6 FE
    // are escaped, its space turned into + and its digit kept.
    QCOMPARE(joinAddress(zhongsou, queries, QueryEncoding::Gbk), "http://p.zhongsou.com/p?word=one&w=%B6%FE+2&dt=1"_ba);
    // One query per slot, or nothing.
    QCOMPARE(joinAddress(zhongsou, std::span(queries).first(1), QueryEncoding::Gbk), Text());
    // A surplus query is refused just like a missing one; it is not silently dropped.
    QCOMPARE(joinAddress(baidu, queries, QueryEncoding::Gbk), Text());
    QCOMPARE(joinAddress(baidu, std::span(queries).first(1), QueryEncoding::Gbk),
             "http://www.baidu.com/s?wd=one&cl=3"_ba);
}

// The rows run from an empty template to near misses of the placeholder. A slot is recognised only
// with its exact case and its closing brace; anything else is plain text and leaves the template
// without a slot.
void SearchAddressesTest::noAddressWithoutAQuerySlot_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("none") << QString();
    QTest::newRow("the home page") << qs(kHomePage);
    QTest::newRow("a placeholder of another case") << u"http://h/?q={searchterms}"_s;
    QTest::newRow("a placeholder cut short") << u"http://h/?q={searchTerms"_s;
}

void SearchAddressesTest::noAddressWithoutAQuerySlot()
{
    QFETCH(QString, address);
    const AddressTemplate shape{address.toStdString()};
    QCOMPARE(shape.querySlots(), 0);
    // A template without a slot keeps no pieces at all, not even its fixed text, so the home page
    // row yields nothing to join.
    QVERIFY(shape.pieces().isEmpty());
    const Text queries[] = {"abc"};
    QCOMPARE(joinAddress(shape, queries, QueryEncoding::Gbk), Text());
    // Here the counts agree, zero queries for zero slots, and the result must still be empty.
    // Checking the counts alone would return the fixed text as if it were a search address.
    QCOMPARE(joinAddress(shape, {}, QueryEncoding::Utf8), Text());
}

// These two addresses take no query, so they are compared whole and then sent through the same
// requestUrl as the searches.
void SearchAddressesTest::makersPages()
{
    QCOMPARE(homePageAddress(), "http://www.lumeca.com"_ba);
    QCOMPARE(advertPageAddress(), "http://www.lumeca.com/gg/so1.htm"_ba);

    const QUrl home = requestUrl(homePageAddress());
    QVERIFY(home.isValid());
    QCOMPARE(home.host(), u"www.lumeca.com"_s);
    QCOMPARE(home.path(), QString()); // nothing after the host, not even "/"
    QVERIFY(!home.hasQuery());
    // The conversion must not add a "/" after the host, or the request would differ from the
    // stored address.
    QCOMPARE(home.toEncoded(), homePageAddress());

    const QUrl advert = requestUrl(advertPageAddress());
    QVERIFY(advert.isValid());
    QCOMPARE(advert.path(), u"/gg/so1.htm"_s);
    QVERIFY(!advert.hasQuery());
    QCOMPARE(advert.toEncoded(), advertPageAddress());
}

// Pins what requestUrl may alter: complete escapes and delimiters pass through, and bytes that
// cannot stand in a URL are escaped one by one. Unlike formEncode, it receives a finished address,
// so it must not escape what is already escaped.
void SearchAddressesTest::requestBytes_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("wire");
    // Decoding and encoding again would be harmful: %2B would turn into a bare +, which a form
    // reads as a space.
    QTest::newRow("escapes stay") << "http://h/p?q=%D6%D0+%2B%25&r=%7F"_ba
                                  << "http://h/p?q=%D6%D0+%2B%25&r=%7F"_ba;
    // D6 D0 is not valid UTF-8, so reading the address as UTF-8 text would lose both bytes. Each
    // has to be escaped by its own value.
    QTest::newRow("high bytes") << "http://h/p?q=\xD6\xD0"_ba
                                << "http://h/p?q=%D6%D0"_ba;
    // A raw space becomes %20 here, whereas formEncode writes + for one inside a query.
    QTest::newRow("space") << "http://h/p?q=a b"_ba
                           << "http://h/p?q=a%20b"_ba;
    // Thirteen characters up to and including "q=" plus four control bytes make 17; the length is
    // needed to get past the NUL.
    QTest::newRow("controls") << QByteArray("http://h/p?q=\0\t\x01\x7f", 17) << "http://h/p?q=%00%09%01%7F"_ba;
    QTest::newRow("lone % at the end") << "http://h/p?q=%D6%"_ba
                                       << "http://h/p?q=%D6%25"_ba;
    // An escape needs two hex digits, so the % itself is escaped and the 4 stays: %254.
    QTest::newRow("% with one digit") << "http://h/p?q=%4"_ba
                                      << "http://h/p?q=%254"_ba;
    // Mending the broken % must leave the complete escapes later in the same address alone;
    // escaping them too would give %25E6.
    QTest::newRow("% without digits") << "http://h/p?q=%zz&r=%E6%90%9C"_ba
                                      << "http://h/p?q=%25zz&r=%E6%90%9C"_ba;
    QTest::newRow("unsafe marks") << "http://h/p?q=\"<>\\^`{|}"_ba
                                  << "http://h/p?q=%22%3C%3E%5C%5E%60%7B%7C%7D"_ba;
    // The # stays a delimiter, so "top" is the fragment and still appears in toEncoded(). The plus
    // signs, brackets and semicolon are left as they are.
    QTest::newRow("delimiters stay") << "http://h/a/b?q=c++&r=[1];s=t#top"_ba
                                     << "http://h/a/b?q=c++&r=[1];s=t#top"_ba;
    // The byte rule holds for the path as well as for the query.
    QTest::newRow("high bytes in the path") << "http://h/\xCB\xD1"_ba
                                            << "http://h/%CB%D1"_ba;
}

// Host "h" is shared by all the rows, which shows that odd bytes later in the address do not
// disturb how its start is parsed.
void SearchAddressesTest::requestBytes()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, wire);
    const QUrl url = requestUrl(address);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.host(), u"h"_s);
    QCOMPARE(url.toEncoded(), wire);
}

// Runs without an application object, since nothing here needs an event loop. The .moc include
// below is required because the Q_OBJECT class is defined in a .cpp; without it the meta-object
// code would be missing at link time.
QTEST_APPLESS_MAIN(SearchAddressesTest)
#include "tst_searchaddresses.moc"
