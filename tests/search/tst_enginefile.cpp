// The engine file: where it is looked for, what a good one replaces, and that a bad one leaves
// every tab it concerns as defined and says what is wrong. Files are written to temporary
// folders, one folder per file.

#include "engineaddress.h"
#include "search/enginefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <unistd.h>

using namespace tarnivo;
using namespace tarnivo::search;
using namespace Qt::StringLiterals;

namespace {

using Environment = std::map<QByteArray, QByteArray>;

// Gives the code under test a made-up environment, so no test depends on the real HOME or XDG
// variables. The map is captured by value, because the function returned outlives the argument,
// often a temporary. A name not in the map gives a null array.
std::function<QByteArray(const char *)> lookup(const Environment &environment)
{
    return [environment](const char *name) {
        const auto found = environment.find(name);
        return found == environment.end() ? QByteArray() : found->second;
    };
}

// Writes the file as tarnivo/engines.ini under the folder; a null content puts a folder of that
// name there instead, which no one can read as a file.
QString writeEngineFile(const QString &folder, const QByteArray &content)
{
    // The same relative path that engineFilePlaces() appends to each configuration folder, so a
    // folder handed to this helper can be named directly in XDG_CONFIG_HOME or XDG_CONFIG_DIRS.
    const QString path = folder + "/tarnivo/engines.ini"_L1;
    // Null and empty differ here: a null array makes a folder, an empty but non-null one such as
    // ""_ba writes a file of zero bytes.
    if (content.isNull()) {
        QDir().mkpath(path);
        return path;
    }
    QDir().mkpath(folder + "/tarnivo"_L1);
    QFile file(path);
    // A file that cannot be opened or written whole gives a null path, which the callers notice
    // when they compare or read it. On success QFile's destructor closes the file, and so flushes
    // it, before the caller reads.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// Every address and caption of the tab as defined, the query in every slot.
void verifyDefined(const Engines &engines, int tab)
{
    // Holds characters that differ between GBK and UTF-8 and the ones with a meaning in an address
    // (space, &, =, #, %, +). Comparing finished addresses therefore also catches a changed
    // encoding, not only a changed template.
    const Text query = toText(u"中文 a&b=c#d%e+f"_s);
    const Engine &engine = engines[std::size_t(tab)];
    const Engine &defined = definedEngines()[std::size_t(tab)];
    QCOMPARE(QByteArray::fromStdString(engine.caption), QByteArray::fromStdString(defined.caption));
    QCOMPARE(testing::webSearchOf(engine, query), testing::webSearchOf(defined, query));
    QCOMPARE(testing::imageSearchOf(engine, query), testing::imageSearchOf(defined, query));
}

// The template with the query in each of its slots, encoded as told. The encoding is passed
// separately because it belongs to the engine and not to the address.
Text joined(const AddressTemplate &address, QueryEncoding encoding, const QString &query)
{
    return testing::withEverySlot(address, encoding, toText(query));
}

} // namespace

// No test touches the user's own configuration: those that look for a file hand engineFilePlaces()
// a made-up environment, and the others name a path directly.
class EngineFileTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void places_data();
    void places();
    void theFirstPlaceThatHoldsOneIsUsed();
    void noFileChangesNothing_data();
    void noFileChangesNothing();
    void goodFileReplacesTheTabsItNames();
    void goodFileIsOnlyRead();
    void theExampleIsGood();
    void templates_data();
    void templates();
    void badFiles_data();
    void badFiles();
    void clashingCaptions();
    void aGoodFileTellsNothing();
};

// The expected lists are in order of precedence: the user's folder first, then the system's
// folders in the order the variable gives them.
void EngineFileTest::places_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<QStringList>("places");
    const QString inHome = u"/home/u/.config/tarnivo/engines.ini"_s;
    const QString inEtc = u"/etc/xdg/tarnivo/engines.ini"_s;
    QTest::newRow("defaults") << Environment{{"HOME", "/home/u"}} << QStringList{inHome, inEtc};
    // XDG_CONFIG_HOME takes the place of HOME's .config, and XDG_CONFIG_DIRS that of /etc/xdg. The
    // slash at the end of "/c/" must not be doubled in the path.
    QTest::newRow("all set")
        << Environment{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c/"}, {"XDG_CONFIG_DIRS", "/a:/b"}}
        << QStringList{u"/c/tarnivo/engines.ini"_s, u"/a/tarnivo/engines.ini"_s, u"/b/tarnivo/engines.ini"_s};
    // "conf" is relative, so the user's place falls back to HOME. "etc::/b:" splits into "etc",
    // "", "/b" and ""; only "/b" is absolute, and since one folder is left, /etc/xdg is not added.
    QTest::newRow("relative and empty folders count as unset")
        << Environment{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "conf"}, {"XDG_CONFIG_DIRS", "etc::/b:"}}
        << QStringList{inHome, u"/b/tarnivo/engines.ini"_s};
    // Both entries are relative and drop out. With none left the variable counts as unset and
    // /etc/xdg comes back.
    QTest::newRow("no folder of the system's left")
        << Environment{{"HOME", "/home/u"}, {"XDG_CONFIG_DIRS", "a:b"}} << QStringList{inHome, inEtc};
    // Without HOME and XDG_CONFIG_HOME there is no user's place at all, rather than one built on
    // an empty folder name.
    QTest::newRow("no home") << Environment{} << QStringList{inEtc};
}

void EngineFileTest::places()
{
    QFETCH(Environment, environment);
    QFETCH(QStringList, places);
    QCOMPARE(engineFilePlaces(lookup(environment)), places);
}

void EngineFileTest::theFirstPlaceThatHoldsOneIsUsed()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString home = folder.filePath(u"home"_s);
    const QString first = folder.filePath(u"first"_s);
    const QString second = folder.filePath(u"second"_s);
    const Environment environment{{"XDG_CONFIG_HOME", QFile::encodeName(home)},
                                  {"XDG_CONFIG_DIRS", QFile::encodeName(first + u':' + second)}};
    // Searches anew at each call, so the same line sees every state the folders are put into
    // below.
    const auto found = [&] { return readFirstEngineFile(engineFilePlaces(lookup(environment))); };
    QCOMPARE(found().path, QString());
    // The folder "first" comes earlier in the list but does not exist. A place that is simply
    // absent is skipped without an entry in passedOver.
    const QString system = writeEngineFile(second, "[tab0]\ncaption=系统的\n");
    QCOMPARE(found().path, system);
    // A file with a group but no key still wins over the system's. The files are not merged: the
    // engines are the defined ones, without the caption that the system's file sets.
    const QString own = writeEngineFile(home, "[tab0]\n");
    QCOMPARE(found().path, own);
    QCOMPARE(found().engines, definedEngines());
    // Nothing was made where there was nothing.
    QVERIFY(!QFileInfo::exists(first));

    // What cannot be read is passed over, with the reason, as if it were not there.
    QVERIFY(QFile::remove(own));
    // Puts a folder where the user's file was. Something is there but cannot be read as a file,
    // which must be told apart from nothing being there.
    QVERIFY(QDir().mkpath(own));
    const EngineFileReading reading = found();
    QCOMPARE(reading.path, system);
    QCOMPARE(QString::fromStdString(reading.engines[0].caption), u"系统的"_s);
    QCOMPARE(reading.passedOver.size(), 1);
    QCOMPARE(reading.passedOver[0].path, own);
    QVERIFY2(reading.passedOver[0].why.contains(u"文件夹"_s), qPrintable(reading.passedOver[0].why));
    // The message names both the place passed over and the file used instead, so the user can see
    // why the settings come from elsewhere.
    const QString message = problemMessage(reading);
    QVERIFY2(message.contains(own) && message.contains(system) && message.contains(u"文件夹"_s), qPrintable(message));

    // So is a file in a folder the user may not enter; root enters any, the normal user's run checks this.
    if (geteuid() == 0)
        return;
    // The folder made above has to go before a file of the same name can be written.
    QVERIFY(QDir().rmdir(own));
    QCOMPARE(writeEngineFile(home, "[tab0]\n"), own);
    const QString closedFolder = home + "/tarnivo"_L1;
    // Without permission to enter the folder even the file's existence cannot be checked. It must
    // be reported as closed, not taken for absent.
    QVERIFY(QFile::setPermissions(closedFolder, {}));
    const EngineFileReading closed = found();
    // Opened again before the comparisons, because a failing QCOMPARE returns at once and
    // QTemporaryDir could then not remove what is inside the folder.
    QVERIFY(QFile::setPermissions(closedFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(closed.path, system);
    QCOMPARE(closed.passedOver.size(), 1);
    QCOMPARE(closed.passedOver[0].path, own);
    QVERIFY2(closed.passedOver[0].why.contains(u"权限"_s), qPrintable(closed.passedOver[0].why));
}

void EngineFileTest::noFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::newRow("no file") << QByteArray();
    // An empty literal is not null, so a file of zero bytes is written and found, unlike in the
    // row before.
    QTest::newRow("empty file") << ""_ba;
    QTest::newRow("comments only") << "; nothing here\n# nor here\n"_ba;
    QTest::newRow("groups without keys") << "[tab0]\n\n[tab8]\n"_ba;
}

void EngineFileTest::noFileChangesNothing()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The system's folder is named too, though it is never created. Left unset it would fall back
    // to /etc/xdg, and a file on the machine running the test could change the result.
    const Environment environment{{"XDG_CONFIG_HOME", QFile::encodeName(folder.path())},
                                  {"XDG_CONFIG_DIRS", QFile::encodeName(folder.filePath(u"system"_s))}};
    if (!content.isNull())
        QVERIFY(!writeEngineFile(folder.path(), content).isEmpty());
    const EngineFileReading reading = readFirstEngineFile(engineFilePlaces(lookup(environment)));
    // The path is empty exactly when no file was written; a file that changes nothing is still
    // reported as the one in use.
    QCOMPARE(reading.path.isEmpty(), content.isNull());
    QVERIFY(reading.problems.isEmpty());
    QVERIFY(reading.passedOver.isEmpty());
    QCOMPARE(problemMessage(reading), QString());
    QVERIFY(reading.engines == definedEngines());
    for (int tab = 0; tab < kEngineCount; ++tab)
        verifyDefined(reading.engines, tab);
}

void EngineFileTest::goodFileReplacesTheTabsItNames()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Values with "%", "&" and "," in them, which QSettings reads in ways of its own.
    const QString path = writeEngineFile(folder.path(),
                                         "[tab2]\n"
                                         "caption=必应\n"
                                         "web=https://cn.bing.example/search?q={searchTerms}&form=%E6%90%9C&x=1,2\n"
                                         "images=http://img.example/i?a={searchTerms}&b={searchTerms}#{searchTerms}\n"
                                         "encoding=UTF-8\n"
                                         "\n"
                                         "[tab5]\n"
                                         "caption=Sogou & Co\n"
                                         "images=\"http://pic.example/p?query={searchTerms};x=1\"\n"
                                         "[tab7]\n"
                                         "encoding=utf-8\n");
    // Three groups with different sets of keys: tab 2 has all four, tab 5 lacks the web address
    // and the encoding, tab 7 has only an encoding.
    const EngineFileReading reading = readEngineFile(path);
    QCOMPARE(reading.problems.size(), 0);
    const QString query = u"中文 a&b=c#d%e+f,g"_s;
    const Engine &bing = reading.engines[2];
    QCOMPARE(QString::fromStdString(bing.caption), u"必应"_s);
    // The file writes "UTF-8" here and "utf-8" for tab 7; both spellings must be understood.
    QCOMPARE(bing.encoding, QueryEncoding::Utf8);
    // The template's own %E6%90%9C and its comma stay as written, neither encoded again nor split
    // into a list, while the query's "," becomes %2C, its "%" %25 and its space "+".
    QCOMPARE(joined(bing.webSearch, bing.encoding, query),
             "https://cn.bing.example/search?q=%E4%B8%AD%E6%96%87+a%26b%3Dc%23d%25e%2Bf%2Cg&form=%E6%90%9C&x=1,2"_ba);
    // Each placeholder is filled, also the second one in the query and the one after "#".
    QCOMPARE(joined(bing.imageSearch, bing.encoding, u"中"_s),
             "http://img.example/i?a=%E4%B8%AD&b=%E4%B8%AD#%E4%B8%AD"_ba);

    // GBK when left out; the web search it does not give stays as defined.
    const Engine &sogou = reading.engines[5];
    QCOMPARE(QString::fromStdString(sogou.caption), u"Sogou & Co"_s);
    QCOMPARE(sogou.encoding, QueryEncoding::Gbk);
    // The quotes around the value in the file keep ";x=1" in it and are not part of the address.
    // The two ideographs come out as two GBK bytes each, four in all, where UTF-8 would need six.
    QCOMPARE(joined(sogou.imageSearch, sogou.encoding, query),
             "http://pic.example/p?query=%D6%D0%CE%C4+a%26b%3Dc%23d%25e%2Bf%2Cg;x=1"_ba);
    QCOMPARE(sogou.webSearch, definedEngines()[5].webSearch);

    // An encoding alone: the defined addresses with the query's UTF-8 bytes.
    QCOMPARE(joined(reading.engines[7].webSearch, reading.engines[7].encoding, u"中"_s),
             "http://p.zhongsou.com/p?word=%E4%B8%AD&w=%E4%B8%AD&dt=1"_ba);
    // The six tabs the file does not name must come through unchanged.
    for (int tab : {0, 1, 3, 4, 6, 8})
        verifyDefined(reading.engines, tab);
}

void EngineFileTest::goodFileIsOnlyRead()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray content = "[tab1]\ncaption=谷歌\n; a comment QSettings would drop on writing\n";
    const QString path = writeEngineFile(folder.path(), content);
    // Without write permission, reading must still work; code that opens the file for writing
    // would fail here when run as a normal user.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Taken before the reading and compared after it, so that a rewrite with the very same bytes
    // would show as well.
    const QDateTime written = QFileInfo(path).lastModified();
    QCOMPARE(QString::fromStdString(readEngineFile(path).engines[1].caption), u"谷歌"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QCOMPARE(QFileInfo(path).lastModified(), written);
    // Hidden entries are listed too, so a lock file or temporary copy left beside the file would
    // be found.
    QCOMPARE(QDir(folder.filePath(u"tarnivo"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{u"engines.ini"_s});
}

void EngineFileTest::theExampleIsGood()
{
    // Run as a normal user, the example comes where that user can read it (the checkout's folder
    // may be closed to other users).
    const QString example = qEnvironmentVariableIsSet("TARNIVO_EXAMPLE_ENGINE_FILE")
        ? qEnvironmentVariable("TARNIVO_EXAMPLE_ENGINE_FILE")
        : QStringLiteral(TARNIVO_EXAMPLE_ENGINE_FILE);
    const EngineFileReading reading = readEngineFile(example);
    // Prints the problems before the check below, which on its own would only say that there are
    // some.
    for (const EngineFileProblem &problem : reading.problems)
        qWarning() << problem.group << problem.key << problem.what;
    QVERIFY(reading.problems.isEmpty());
    // The example must really change something; with every setting commented out it would have no
    // problems either.
    QVERIFY(reading.engines != definedEngines());
}

// Good rows have a joined address and an empty "what"; refused rows have it the other way round.
// "what" need only be part of the problem's text.
void EngineFileTest::templates_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("joined"); // with the query "中 &" as UTF-8; empty: refused
    QTest::addColumn<QString>("what");
    QTest::newRow("https") << u"https://s.example/?q={searchTerms}"_s << "https://s.example/?q=%E4%B8%AD+%26"_ba
                           << QString();
    // The scheme is recognised in any case, but the address keeps the spelling of the file. The
    // port stays too, and the slot may lie in the path.
    QTest::newRow("port, upper-case scheme")
        << u"HTTP://s.example:8080/s/{searchTerms}"_s << "HTTP://s.example:8080/s/%E4%B8%AD+%26"_ba << QString();
    QTest::newRow("query first") << u"http://s.example/{searchTerms}?x=1"_s << "http://s.example/%E4%B8%AD+%26?x=1"_ba
                                 << QString();
    QTest::newRow("not http") << u"ftp://s.example/?q={searchTerms}"_s << QByteArray() << u"不是 http 或 https"_s;
    QTest::newRow("no scheme") << u"s.example/?q={searchTerms}"_s << QByteArray() << u"不是 http 或 https"_s;
    QTest::newRow("no placeholder") << u"http://s.example/?q="_s << QByteArray() << u"没有 {searchTerms}"_s;
    // The placeholder's name is case-sensitive, so this address counts as having none.
    QTest::newRow("placeholder of another case")
        << u"http://s.example/?q={searchterms}"_s << QByteArray() << u"没有 {searchTerms}"_s;
    QTest::newRow("placeholder in the host")
        << u"http://{searchTerms}.example/"_s << QByteArray() << u"{searchTerms} 在主机名里"_s;
    // Host and port count as one part here: a placeholder in either is refused with the same
    // words, since a query may not decide which server is asked.
    QTest::newRow("placeholder in the port")
        << u"http://s.example:{searchTerms}/"_s << QByteArray() << u"{searchTerms} 在主机名里"_s;
    QTest::newRow("no host") << u"http:///?q={searchTerms}"_s << QByteArray() << u"不是有效的地址"_s;
}

void EngineFileTest::templates()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, joined);
    QFETCH(QString, what);
    const QString problem = templateProblem(address);
    // With no "what" the template must be accepted without a word; otherwise the problem must
    // contain it.
    QVERIFY2(what.isEmpty() ? problem.isEmpty() : problem.contains(what), qPrintable(problem));
    // The fetched column hides the helper of the same name, so the call needs "::" to reach the
    // function.
    if (!joined.isEmpty())
        QCOMPARE(::joined(AddressTemplate{address.toStdString()}, QueryEncoding::Utf8, u"中 &"_s), joined);
}

// Unless wholeFile is set, the error costs just the group it is in: tab 1 takes its new caption,
// and the faulty tab stays wholly as defined, including keys that were good.
void EngineFileTest::badFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // null: a folder where the file should be
    QTest::addColumn<QStringList>("words");  // in the message, besides the file's path
    QTest::addColumn<bool>("wholeFile");     // nothing of the file applies
    QTest::addColumn<bool>("closed");        // no one may read the file
    // Every file but the unreadable one has a good group for tab 1 before what is wrong.
    const QByteArray good = "[tab1]\ncaption=好搜\n";
    QTest::newRow("not readable") << QByteArray() << QStringList{u"无法读取"_s} << true << false;
    // The group's closing bracket is missing. A syntax error discards the entire file, so even the
    // good group before it does not apply.
    QTest::newRow("not well formed") << good + "[tab3\ncaption=x\n"
                                     << QStringList{u"不是格式正确的 INI 文件"_s} << true << false;
    QTest::newRow("unknown group") << good + "[tab9]\ncaption=x\n"
                                   << QStringList{u"[tab9]"_s, u"不认识这个组"_s} << false << false;
    QTest::newRow("key outside any group")
        << "caption=x\n" + good << QStringList{u"caption（第 1 行）"_s, u"不在任何组里"_s} << false << false;
    // The caption here is fine, but one unknown key drops the whole group, so tab 3 keeps its
    // defined caption.
    QTest::newRow("unknown key") << good + "[tab3]\ncaption=x\nurl=http://x.example/?{searchTerms}\n"
                                 << QStringList{u"[tab3] url"_s, u"不认识这个键"_s} << false << false;
    // QSettings takes "/" in a key as a subgroup. The key must be reported in full, not overlooked
    // because it is not directly in the group.
    QTest::newRow("key of a subgroup") << good + "[tab3]\nweb/x=1\n"
                                       << QStringList{u"[tab3] web/x"_s} << false << false;
    QTest::newRow("empty caption") << good + "[tab3]\ncaption=\nweb=http://x.example/?q={searchTerms}\n"
                                   << QStringList{u"[tab3] caption"_s, u"标题是空的"_s} << false << false;
    QTest::newRow("caption of blanks") << good + "[tab3]\ncaption=  \n"
                                       << QStringList{u"[tab3] caption"_s} << false << false;
    QTest::newRow("separator caption") << good + "[tab3]\ncaption=-\n"
                                       << QStringList{u"[tab3] caption"_s, u"分隔线"_s} << false << false;
    QTest::newRow("not UTF-8") << good + "[tab3]\ncaption=\xcd\xf8\xd2\xd7\n"
                               << QStringList{u"[tab3] caption"_s, u"不是 UTF-8"_s} << false << false;
    // QSettings turns a value written as @ByteArray(...) into a byte array instead of a string, so
    // it arrives with a type that is no text.
    QTest::newRow("not text") << good + "[tab3]\ncaption=@ByteArray(x)\n"
                              << QStringList{u"[tab3] caption"_s, u"不是文字"_s} << false << false;
    QTest::newRow("not http") << good + "[tab3]\nweb=ftp://x.example/?q={searchTerms}\n"
                              << QStringList{u"[tab3] web"_s, u"不是 http 或 https"_s} << false << false;
    QTest::newRow("no placeholder") << good + "[tab3]\nimages=http://x.example/?q=\n"
                                    << QStringList{u"[tab3] images"_s, u"没有 {searchTerms}"_s} << false << false;
    QTest::newRow("placeholder in the host") << good + "[tab3]\nimages=http://{searchTerms}.example/\n"
                                             << QStringList{u"[tab3] images"_s, u"在主机名里"_s} << false << false;
    QTest::newRow("unknown encoding") << good + "[tab3]\ncaption=x\nencoding=Big5\n"
                                      << QStringList{u"[tab3] encoding"_s, u"Big5"_s} << false << false;
    // Both keys must be named in one message: checking does not stop at the group's first problem.
    QTest::newRow("two problems in one group")
        << good + "[tab3]\ncaption=\nencoding=Big5\n"
        << QStringList{u"[tab3] caption"_s, u"[tab3] encoding"_s} << false << false;
    // Captions must differ from those of all other tabs, also from the defined caption of tab 0,
    // which this file never mentions.
    QTest::newRow("the defined caption of another tab")
        << good + "[tab3]\ncaption=百度\n"
        << QStringList{u"[tab3] caption"_s, u"“百度”相同"_s} << false << false;
    QTest::newRow("the caption of the maker's tab")
        << good + "[tab3]\ncaption=Lumeca\n"
        << QStringList{u"[tab3] caption"_s, u"“Lumeca”相同"_s} << false << false;
    QTest::newRow("a folder in its place")
        << QByteArray() << QStringList{u"文件无法读取：那里是一个文件夹"_s} << true << false;
    // The content is good; only the permissions, removed after writing, keep it from being read.
    // So the reason must come from opening the file, not from its text.
    QTest::newRow("closed to its reader") << good << QStringList{u"文件无法读取：没有读取它的权限"_s} << true << true;
    QTest::newRow("a value cut by an unquoted ;")
        << good + "[tab3]\nweb=http://x.example/web?q={searchTerms};src=nc\n"
        << QStringList{u"[tab3] web（第 4 行）"_s, u"“;src=nc”"_s, u"双引号"_s} << false << false;
    // Here the cut takes the placeholder away as well. The message must show the text that was cut
    // off and mention the quotes, since that is the cause.
    QTest::newRow("a placeholder cut off by an unquoted ;")
        << good + "[tab3]\nimages=http://x.example/img;jsessionid=1?q={searchTerms}\n"
        << QStringList{u"[tab3] images（第 4 行）"_s, u"“;jsessionid=1?q={searchTerms}”"_s, u"双引号"_s} << false
        << false;
    QTest::newRow("an unquoted ; in a caption") << good + "[tab3]\ncaption=网易;新\n"
                                                << QStringList{u"[tab3] caption"_s, u"“;新”"_s} << false << false;
    // The sign after "caption" is a full-width one, so the line has no "=" and sets no key. It is
    // reported with its line and text, and the good web address above it does not apply either.
    QTest::newRow("a line without =") << good + "[tab3]\nweb=http://x.example/?q={searchTerms}\ncaption＝网易二\n"
                                      << QStringList{u"[tab3] 第 5 行"_s, u"“caption＝网易二”"_s, u"半角"_s} << false
                                      << false;
    // The first ordinary "=" is the one inside the address, so the key reads as everything before
    // it. That odd key is what the message names, with the hint about the sign.
    QTest::newRow("a full-width = before an = of the value")
        << good + "[tab3]\nimages＝http://x.example/?q={searchTerms}\n"
        << QStringList{u"[tab3] images＝http://x.example/?q"_s, u"半角"_s} << false << false;
    // Without a single real key the group could pass for an empty one, yet its line must still be
    // reported.
    QTest::newRow("a line of a group that has nothing else")
        << good + "[tab7]\ncaption＝中搜二\n"
        << QStringList{u"[tab7] 第 4 行"_s, u"caption＝中搜二"_s} << false << false;
    // The ";" cuts the line inside the key, before its "=", so only "cap" is left, with no value.
    QTest::newRow("a ; in a key") << good + "[tab3]\ncap;tion=x\n"
                                  << QStringList{u"[tab3] 第 4 行"_s, u"cap"_s} << false << false;
}

void EngineFileTest::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, words);
    QFETCH(bool, wholeFile);
    QFETCH(bool, closed);
    // Permissions do not stop root, so the file would be read and the row would fail for no good
    // reason.
    if (closed && geteuid() == 0)
        QSKIP("root reads any file; the run as a normal user checks this");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = writeEngineFile(folder.path(), content);
    if (closed)
        QVERIFY(QFile::setPermissions(path, {}));
    // Reads this one path directly, without the search through the places, so problems end up in
    // the reading instead of another file being used.
    const EngineFileReading reading = readEngineFile(path);
    const QString message = problemMessage(path, reading.problems);
    QVERIFY2(message.contains(path), qPrintable(message));
    for (const QString &word : words)
        QVERIFY2(message.contains(word), qPrintable(word + u" not in:\n"_s + message));
    // A group is named as the file names it: [General] only where the file has one.
    QVERIFY2(content.contains("[General]") || !message.contains(u"[General]"_s), qPrintable(message));

    const Engines defined = definedEngines();
    QCOMPARE(reading.engines[1].caption, wholeFile ? defined[1].caption : "好搜");
    // Tab 1 has been checked above. This loop includes the tab with the faulty group, which is how
    // the test proves that none of that group's keys were applied.
    for (int tab = 0; tab < kEngineCount; ++tab) {
        if (tab != 1)
            verifyDefined(reading.engines, tab);
    }
}

// Captions are compared as they would finally stand, not one by one as they are read, so a caption
// may move from one tab to another within the same file.
void EngineFileTest::clashingCaptions()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Tab 4 takes tab 0's caption, free once tab 0 has another; tabs 5 and 6 want the same one,
    // and the first keeps it; tab 7 takes tab 8's, which comes back when tab 8's group is bad.
    const QString path = writeEngineFile(folder.path(),
                                         "[tab0]\ncaption=Baidu\n"
                                         "[tab4]\ncaption=百度\n"
                                         "[tab5]\ncaption=同名\n"
                                         "[tab6]\ncaption=同名\n"
                                         "[tab7]\ncaption=一搜\n"
                                         "[tab8]\ncaption=Yisou\nencoding=none\n");
    const EngineFileReading reading = readEngineFile(path);
    QStringList groups;
    for (const EngineFileProblem &problem : reading.problems)
        groups << problem.group + u' ' + problem.key;
    // The order matters: tab 8's bad encoding comes first, since the clashes can only be judged
    // once it is known which groups count. Those then follow by tab.
    QCOMPARE(groups, (QStringList{u"tab8 encoding"_s, u"tab6 caption"_s, u"tab7 caption"_s}));
    QStringList captions;
    for (const Engine &engine : reading.engines)
        captions << QString::fromStdString(engine.caption);
    // Tabs 0, 4 and 5 get what they asked for. Tab 6 falls back because tab 5 comes first; tab 8
    // falls back for its encoding, which takes back the caption tab 7 wanted, so tab 7 keeps its
    // defined one.
    QCOMPARE(captions,
             (QStringList{u"Baidu"_s, u"Google"_s, u"雅虎"_s, u"网易"_s, u"百度"_s, u"同名"_s, u"Tom"_s, u"中搜"_s,
                          u"一搜"_s}));
}

// With no problems the message is empty even though a path is given, so a caller can test the text
// alone to decide whether there is anything to show.
void EngineFileTest::aGoodFileTellsNothing()
{
    QCOMPARE(problemMessage(u"/x/tarnivo/engines.ini"_s, {}), QString());
}

// Files and strings need no display, so a QCoreApplication is enough and the test also runs where
// there is no screen.
QTEST_GUILESS_MAIN(EngineFileTest)

#include "tst_enginefile.moc"
