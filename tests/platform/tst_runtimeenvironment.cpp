// The process environment the runtime sets up for Qt WebEngine: the sandbox stays on for a normal
// user and is turned off only for root; the program's own Chromium flags never replace the user's;
// what would write under HOME is turned off, unless the user said otherwise.

#include "app/application.h"
#include "platform/forms/accessibility.h"
#include "startup/chinesetranslations.h"
#include "startup/chromiumflags.h"
#include "startup/homeenvironment.h"

#include <QTest>

// Checks, from tables of input and expected result, the functions that work out Chromium flags and
// environment variables around what the user has already set. They take the uid, the user's flags
// or a lookup function as arguments, so the tests need neither root nor a changed environment.
// Each _data function fills the columns that the function of the same name fetches. In the flag
// tables an empty "own" means the program adds nothing, because the user has already decided.
// Several rows differ from a real flag by a few characters, to show that names are matched whole.
class RuntimeEnvironmentTest final : public QObject
{
    Q_OBJECT
private slots:
    // Only uid 0 counts. The rows for 1 and 65534 catch a check that treats all low or special
    // uids like root, which the 0 and 1000 rows alone would let through.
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

    // The user's flags come first and the program's after them. With either side empty, the other
    // comes through with no stray space.
    void ownFlagsFollowTheUsers_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("own");
        QTest::addColumn<QByteArray>("combined");
        QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
        // The quoted value contains a space and has to survive unchanged, quotes included.
        QTest::newRow("user only") << QByteArray(R"(--host-resolver-rules="MAP * 127.0.0.1:8080")") << QByteArray()
                                   << QByteArray(R"(--host-resolver-rules="MAP * 127.0.0.1:8080")");
        QTest::newRow("own only") << QByteArray() << QByteArray("--a=1") << QByteArray("--a=1");
        // Spaces around the user's text are dropped and exactly one is put between the two parts.
        QTest::newRow("both") << QByteArray(" --user ") << QByteArray("--a=1 --b") << QByteArray("--user --a=1 --b");
    }

    void ownFlagsFollowTheUsers()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, own);
        QFETCH(QByteArray, combined);
        QCOMPARE(tarnivo::combinedChromiumFlags(user, own), combined);
    }

    // One logging flag anywhere in the user's text is enough, with or without a value.
    void chromiumLogStaysOffUnlessAsked_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no flags") << QByteArray() << false;
        QTest::newRow("host rules only") << QByteArray(R"(--host-resolver-rules="MAP * 127.0.0.1:8080")") << false;
        // Both flags begin like real ones, --enable-logging and --v, but the name has to end there
        // or at the equals sign.
        QTest::newRow("a flag that only starts alike") << QByteArray("--enable-logging-extra --vv=1") << false;
        QTest::newRow("enable-logging") << QByteArray("--enable-logging") << true;
        // The two spaces before the flag must not hide it.
        QTest::newRow("log level among others") << QByteArray("--foo  --log-level=0 --bar") << true;
        // A single dash introduces a flag just as two do.
        QTest::newRow("verbose, one dash") << QByteArray("-v=1") << true;
        QTest::newRow("vmodule") << QByteArray("--vmodule=*/gpu/*=2") << true;
    }

    void chromiumLogStaysOffUnlessAsked()
    {
        QFETCH(QByteArray, user);
        QFETCH(bool, asked);
        QCOMPARE(tarnivo::chromiumLoggingAsked(user), asked);
    }

    // The script engine's flags are the program's unless the user gave --js-flags of their own:
    // Chromium reads only the last one, which would be the program's.
    void scriptEngineFlagsYieldToTheUsers_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("own");
        const QByteArray ours("--js-flags=--no-short-builtin-calls");
        QTest::newRow("none") << QByteArray() << ours;
        // --js-flagsx is another flag, so the program's own is still returned.
        QTest::newRow("other flags") << QByteArray("--no-sandbox --js-flagsx=1") << ours;
        // The user's flag makes the result empty; the two lists are not merged.
        QTest::newRow("user's") << QByteArray("--js-flags=--expose-gc") << QByteArray();
        QTest::newRow("user's among others")
            << QByteArray("--lang=en  -js-flags=--max-lazy --no-sandbox") << QByteArray();
    }

    void scriptEngineFlagsYieldToTheUsers()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, own);
        QCOMPARE(tarnivo::scriptEngineChromiumFlags(user), own);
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
        // The user's list is repeated in full with the program's feature appended, since this
        // later flag replaces theirs. The <Trial suffix stays with B.
        QTest::newRow("user's features") << QByteArray("--enable-features=A,B<Trial --no-sandbox")
                                         << QByteArray("--enable-features=A,B<Trial,FontCacheNoSizeInKey");
        // A is left out because the user's second list already overrides the first. The single
        // dash is accepted on input, and the result is written with two.
        QTest::newRow("user's last list counts") << QByteArray("--enable-features=A -enable-features=B")
                                                 << QByteArray("--enable-features=B,FontCacheNoSizeInKey");
        // The feature is recognised with a star before it and parameters after the colon, so
        // nothing is added.
        QTest::newRow("user enabled it") << QByteArray("--enable-features=A,*FontCacheNoSizeInKey:x/1") << QByteArray();
        // Disabling counts as a decision too, and the <Study suffix does not hide the name.
        QTest::newRow("user disabled it")
            << QByteArray("--disable-features=FontCacheNoSizeInKey<Study") << QByteArray();
        // Neither name is the feature itself, though both contain it. The disabled list is not
        // carried into the result.
        QTest::newRow("a feature only alike")
            << QByteArray("--disable-features=FontCacheNoSizeInKeyX,XFontCacheNoSizeInKey") << ours;
    }

    void fontCacheFeatureJoinsTheUsers()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, own);
        QCOMPARE(tarnivo::fontCacheChromiumFlags(user), own);
    }

    // Chromium's own pages in Chinese, unless the user named a language of their own.
    void chromiumLanguageYieldsToTheUsers_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("own");
        QTest::newRow("none") << QByteArray() << QByteArray("--lang=zh-CN");
        // --language-x begins with --lang but is a different flag.
        QTest::newRow("other flags") << QByteArray("--no-sandbox --language-x=1") << QByteArray("--lang=zh-CN");
        QTest::newRow("user's first") << QByteArray("--lang=en-US") << QByteArray();
        QTest::newRow("user's later") << QByteArray("--no-sandbox --lang=de") << QByteArray();
        // A tab separates flags as well as a space does.
        QTest::newRow("user's, one dash") << QByteArray("--no-sandbox\t-lang=de") << QByteArray();
    }

    void chromiumLanguageYieldsToTheUsers()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, own);
        QCOMPARE(tarnivo::languageChromiumFlags(user), own);
    }

    void pagesExposedOnlyToAnActiveAssistiveTechnology()
    {
        QVERIFY(tarnivo::accessibilityChromiumFlags(false).isEmpty());
        QCOMPARE(tarnivo::accessibilityChromiumFlags(true), QByteArray("--force-renderer-accessibility"));
    }

    // The two variables are set together or not at all: a user who sets only MESA_GLSL_CACHE_DIR
    // gets neither, not just the one that is left.
    void nothingUnderHomeKeepsTheUsersSay_data()
    {
        QTest::addColumn<QStringList>("userSet");
        QTest::addColumn<QStringList>("ours");
        // The comparison is ordered, so this is also the order in which the variables have to be
        // returned.
        const QStringList shaders{QStringLiteral("MESA_SHADER_CACHE_DISABLE=true"),
                                  QStringLiteral("MESA_GLSL_CACHE_DISABLE=true")};
        QTest::newRow("nothing set") << QStringList() << shaders;
        QTest::newRow("something else set") << QStringList{QStringLiteral("HOME")} << shaders;
        // The variable's name serves both as the row's name and as the only thing the user has
        // set.
        for (const char *variable :
             {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
            QTest::newRow(variable) << QStringList{QString::fromLatin1(variable)} << QStringList();
    }

    void nothingUnderHomeKeepsTheUsersSay()
    {
        QFETCH(QStringList, userSet);
        QFETCH(QStringList, ours);
        // The lambda answers in place of the real environment, so variables set on the machine
        // running the test do not change the result.
        const auto variables = tarnivo::nothingUnderHomeEnvironment(
            [&userSet](const char *name) { return userSet.contains(QString::fromLatin1(name)); });
        QStringList set;
        for (const auto &[name, value] : variables) {
            // Stated apart from the comparison below: whatever the expected list says, a variable
            // the user set is never returned.
            QVERIFY(!userSet.contains(QString::fromLatin1(name)));
            set << QString::fromLatin1(name + '=' + value);
        }
        QCOMPARE(set, ours);
    }
};

// No application object is created, as the functions under test work from their arguments alone.
QTEST_APPLESS_MAIN(RuntimeEnvironmentTest)
#include "tst_runtimeenvironment.moc"
