// The process environment the program sets up for Qt WebEngine: the user's Chromium flags read as
// the web engine reads them; the sandbox stays on for a normal user and is turned off only for root;
// the program's own Chromium flags never replace the user's; what would write under HOME is turned
// off, unless the user said otherwise. Set up for this process, the user's Chromium flags stay first
// and whole, with the program's after them, and the environment as the user started the program is
// kept as it was, for the programs the program starts.

#include "startup/chinesetranslations.h"
#include "startup/chromiumflags.h"
#include "startup/homeenvironment.h"
#include "startup/processenvironment.h"

#include <QTest>

namespace {

constexpr char kUserFlags[] = R"(--host-resolver-rules="MAP * 127.0.0.1:8080" --lang=de)";
// What the program sets for its own process, given that the user set none of it.
QStringList ownVariables()
{
    QStringList variables{"QT_WIDGETS_RHI", "QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION"};
    variables += {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"};
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // The pages follow a late screen reader by it in Qt WebEngine 6.4.
    variables += "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";
#endif
    return variables;
}
const QStringList kOwnVariables = ownVariables();
// What is found through HOME, which the program leaves as the user started it: unset here.
const QStringList kFoundThroughHome{"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                    "XDG_STATE_HOME",  "XAUTHORITY",     "ICEAUTHORITY"};
constexpr char kHome[] = "/home/li";

} // namespace

class StartupEnvironmentTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The environment of this process as the program sets it up at its start.
    void initTestCase()
    {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kUserFlags);
        // Software drawing on any machine, so that every drawing variable is set.
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        for (const QString &name : kOwnVariables + kFoundThroughHome)
            qunsetenv(qPrintable(name));
        qputenv("HOME", kHome);
        for (const char *name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
            qunsetenv(name);
        tarnivo::recordStartEnvironment();
        tarnivo::setUpProcessEnvironment();
    }

    void sandboxOffOnlyForRoot_data()
    {
        QTest::addColumn<unsigned>("uid");
        QTest::addColumn<bool>("off");
        QTest::newRow("root") << 0u << true;
        QTest::newRow("first user") << 1000u << false;
        QTest::newRow("system user") << 1u << false;
        QTest::newRow("nobody") << 65534u << false;
    }

    void sandboxOffOnlyForRoot()
    {
        QFETCH(unsigned, uid);
        QFETCH(bool, off);
        QCOMPARE(tarnivo::sandboxTurnedOff(uid), off);
    }

    void ownFlagsFollowTheUsers_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("own");
        QTest::addColumn<QByteArray>("combined");
        QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("user only") << QByteArray(R"(--host-resolver-rules="MAP * 127.0.0.1:8080")") << QByteArray()
                                   << QByteArray(R"(--host-resolver-rules="MAP * 127.0.0.1:8080")");
        QTest::newRow("own only") << QByteArray() << QByteArray("--a=1") << QByteArray("--a=1");
        QTest::newRow("both") << QByteArray(" --user ") << QByteArray("--a=1 --b") << QByteArray("--user --a=1 --b");
    }

    void ownFlagsFollowTheUsers()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, own);
        QFETCH(QByteArray, combined);
        QCOMPARE(tarnivo::combinedChromiumFlags(user, own), combined);
    }

    // Split as Qt WebEngine splits QTWEBENGINE_CHROMIUM_FLAGS: at blanks outside quotes, the quotes
    // gone; each flag's name without its dashes, its value after the first "=".
    void userFlagsSplitAsTheWebEngineSplitsThem_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArrayList>("flags");
        QTest::newRow("none") << QByteArray() << QByteArrayList();
        QTest::newRow("blanks") << QByteArray(" --a  --b=1\t-c ") << QByteArrayList{"a", "b=1", "c"};
        QTest::newRow("host rules, quoted") << QByteArray(R"(--host-resolver-rules="MAP * 127.0.0.1:8080")")
                                            << QByteArrayList{"host-resolver-rules=MAP * 127.0.0.1:8080"};
        QTest::newRow("quoted value among others")
            << QByteArray(R"(--no-sandbox --user-agent="Mozilla 5.0 X11" --lang=de)")
            << QByteArrayList{"no-sandbox", "user-agent=Mozilla 5.0 X11", "lang=de"};
        QTest::newRow("whole flag quoted") << QByteArray(R"("--lang=de" --v=1)") << QByteArrayList{"lang=de", "v=1"};
        QTest::newRow("quotes inside a piece") << QByteArray(R"(--x=a"b c"d)") << QByteArrayList{"x=ab cd"};
        QTest::newRow("equals in the value") << QByteArray("--vmodule=a=1,b=2") << QByteArrayList{"vmodule=a=1,b=2"};
    }

    void userFlagsSplitAsTheWebEngineSplitsThem()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArrayList, flags);
        const tarnivo::ChromiumFlags parsed(user);
        QByteArrayList read;
        for (const tarnivo::ChromiumFlags::Flag &flag : parsed.flags())
            read << (flag.value.isEmpty() ? flag.name : flag.name + '=' + flag.value);
        QCOMPARE(read, flags);
        QCOMPARE(parsed.text(), user);
    }

    void chromiumLogStaysOffUnlessAsked_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no flags") << QByteArray() << false;
        QTest::newRow("host rules only") << QByteArray(R"(--host-resolver-rules="MAP * 127.0.0.1:8080")") << false;
        QTest::newRow("a flag that only starts alike") << QByteArray("--enable-logging-extra --vv=1") << false;
        QTest::newRow("enable-logging") << QByteArray("--enable-logging") << true;
        QTest::newRow("log level among others") << QByteArray("--foo  --log-level=0 --bar") << true;
        QTest::newRow("verbose, one dash") << QByteArray("-v=1") << true;
        QTest::newRow("vmodule") << QByteArray("--vmodule=*/gpu/*=2") << true;
        QTest::newRow("a flag inside a quoted value") << QByteArray(R"(--user-agent="a --v=1 b")") << false;
        QTest::newRow("quoted flag") << QByteArray(R"("--enable-logging=stderr")") << true;
    }

    void chromiumLogStaysOffUnlessAsked()
    {
        QFETCH(QByteArray, user);
        QFETCH(bool, asked);
        QCOMPARE(tarnivo::chromiumLoggingAsked(tarnivo::ChromiumFlags(user)), asked);
    }

    // The script engine's flags are the program's unless the user gave --js-flags of their own:
    // Chromium reads only the last one, which would be the program's.
    void scriptEngineFlagsYieldToTheUsers_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("own");
        const QByteArray ours("--js-flags=--no-short-builtin-calls");
        QTest::newRow("none") << QByteArray() << ours;
        QTest::newRow("other flags") << QByteArray("--no-sandbox --js-flagsx=1") << ours;
        QTest::newRow("user's") << QByteArray("--js-flags=--expose-gc") << QByteArray();
        QTest::newRow("user's among others")
            << QByteArray("--lang=en  -js-flags=--max-lazy --no-sandbox") << QByteArray();
        QTest::newRow("user's, quoted") << QByteArray(R"(--js-flags="--expose-gc --max-lazy")") << QByteArray();
        QTest::newRow("inside a quoted value") << QByteArray(R"(--user-agent="x --js-flags=1")") << ours;
    }

    void scriptEngineFlagsYieldToTheUsers()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, own);
        QCOMPARE(tarnivo::scriptEngineChromiumFlags(tarnivo::ChromiumFlags(user)), own);
    }

    // The font-cache feature joins the user's own --enable-features (Chromium reads only the last
    // one, which would be the program's), unless the user enabled or disabled it.
    void fontCacheFeatureJoinsTheUsers_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("own");
        const QByteArray ours("--enable-features=FontCacheNoSizeInKey");
        QTest::newRow("none") << QByteArray() << ours;
        QTest::newRow("other flags") << QByteArray("--no-sandbox --enable-featuresx=A") << ours;
        QTest::newRow("user's features") << QByteArray("--enable-features=A,B<Trial --no-sandbox")
                                         << QByteArray("--enable-features=A,B<Trial,FontCacheNoSizeInKey");
        QTest::newRow("user's last list counts") << QByteArray("--enable-features=A -enable-features=B")
                                                 << QByteArray("--enable-features=B,FontCacheNoSizeInKey");
        QTest::newRow("user enabled it") << QByteArray("--enable-features=A,*FontCacheNoSizeInKey:x/1") << QByteArray();
        QTest::newRow("user disabled it")
            << QByteArray("--disable-features=FontCacheNoSizeInKey<Study") << QByteArray();
        QTest::newRow("a feature only alike")
            << QByteArray("--disable-features=FontCacheNoSizeInKeyX,XFontCacheNoSizeInKey") << ours;
        QTest::newRow("user's features, quoted") << QByteArray(R"(--enable-features="A,B" --no-sandbox)")
                                                 << QByteArray("--enable-features=A,B,FontCacheNoSizeInKey");
        QTest::newRow("user disabled it, quoted")
            << QByteArray(R"(--disable-features="X,FontCacheNoSizeInKey")") << QByteArray();
    }

    void fontCacheFeatureJoinsTheUsers()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, own);
        QCOMPARE(tarnivo::fontCacheChromiumFlags(tarnivo::ChromiumFlags(user)), own);
    }

    // Chromium's own pages in Chinese, unless the user named a language of their own.
    void chromiumLanguageYieldsToTheUsers_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("own");
        QTest::newRow("none") << QByteArray() << QByteArray("--lang=zh-CN");
        QTest::newRow("other flags") << QByteArray("--no-sandbox --language-x=1") << QByteArray("--lang=zh-CN");
        QTest::newRow("user's first") << QByteArray("--lang=en-US") << QByteArray();
        QTest::newRow("user's later") << QByteArray("--no-sandbox --lang=de") << QByteArray();
        QTest::newRow("user's, one dash") << QByteArray("--no-sandbox\t-lang=de") << QByteArray();
        QTest::newRow("user's, quoted") << QByteArray(R"("--lang=de")") << QByteArray();
        QTest::newRow("inside a quoted value")
            << QByteArray(R"(--user-agent="Mozilla/5.0 --lang=en")") << QByteArray("--lang=zh-CN");
    }

    void chromiumLanguageYieldsToTheUsers()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, own);
        QCOMPARE(tarnivo::languageChromiumFlags(tarnivo::ChromiumFlags(user)), own);
    }

    void nothingUnderHomeKeepsTheUsersSay_data()
    {
        QTest::addColumn<QStringList>("userSet");
        QTest::addColumn<QStringList>("ours");
        const QStringList shaders{QStringLiteral("MESA_SHADER_CACHE_DISABLE=true"),
                                  QStringLiteral("MESA_GLSL_CACHE_DISABLE=true")};
        // Nothing found through HOME is named, whatever the user left unset.
        QTest::newRow("nothing set") << QStringList() << shaders;
        QTest::newRow("something else set") << QStringList{QStringLiteral("HOME")} << shaders;
        for (const char *variable :
             {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
            QTest::newRow(variable) << QStringList{QString::fromLatin1(variable)} << QStringList();
    }

    void nothingUnderHomeKeepsTheUsersSay()
    {
        QFETCH(QStringList, userSet);
        QFETCH(QStringList, ours);
        const auto variables = tarnivo::nothingUnderHomeEnvironment(
            [&userSet](const char *name) { return userSet.contains(QString::fromLatin1(name)); });
        QStringList set;
        for (const auto &[name, value] : variables) {
            QVERIFY(!userSet.contains(QString::fromLatin1(name)));
            set << QString::fromLatin1(name + '=' + value);
        }
        QCOMPARE(set, ours);
    }

    void ownFlagsFollowTheUsersWhole()
    {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        QVERIFY2(flags.startsWith(QByteArray(kUserFlags) + ' '), flags.constData());
        const QByteArray own = flags.mid(qstrlen(kUserFlags));
        QVERIFY2(own.contains(" --disable-gpu"), flags.constData());
        QVERIFY2(own.contains(" --js-flags="), flags.constData());
        // The user named a language.
        QVERIFY2(!own.contains("--lang"), flags.constData());

        tarnivo::addOwnChromiumFlags("--later");
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags + " --later");
    }

    void ownVariablesSetForThisProcess_data() { variables_data(); }
    void ownVariablesSetForThisProcess()
    {
        QFETCH(QString, name);
        QVERIFY(qEnvironmentVariableIsSet(qPrintable(name)));
    }

    void startEnvironmentAsTheUserStartedTheProgram_data() { variables_data(); }
    void startEnvironmentAsTheUserStartedTheProgram()
    {
        QFETCH(QString, name);
        QVERIFY(!tarnivo::startEnvironment().contains(name));
        QCOMPARE(tarnivo::startEnvironment().value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")),
                 QString::fromLatin1(kUserFlags));
    }

    void foundThroughHomeLeftAsStarted_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : kFoundThroughHome)
            QTest::newRow(qPrintable(name)) << name;
    }
    void foundThroughHomeLeftAsStarted()
    {
        QFETCH(QString, name);
        QVERIFY2(!qEnvironmentVariableIsSet(qPrintable(name)), qPrintable(qEnvironmentVariable(qPrintable(name))));
        QCOMPARE(qgetenv("HOME"), QByteArray(kHome));
    }

private:
    static void variables_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : kOwnVariables)
            QTest::newRow(qPrintable(name)) << name;
    }
};

QTEST_APPLESS_MAIN(StartupEnvironmentTest)
#include "tst_startupenvironment.moc"
