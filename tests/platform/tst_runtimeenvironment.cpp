// The process environment the runtime sets up for Qt WebEngine: the sandbox stays on for a normal
// user and is turned off only for root; the program's own Chromium flags never replace the user's;
// what would write under HOME is turned off, unless the user said otherwise.

#include "application.h"
#include "homeenvironment.h"

#include <QTest>

class RuntimeEnvironmentTest final : public QObject
{
    Q_OBJECT
private slots:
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

    void nothingUnderHomeKeepsTheUsersSay_data()
    {
        QTest::addColumn<QStringList>("userSet");
        QTest::addColumn<QStringList>("ours");
        const QStringList shaders{QStringLiteral("MESA_SHADER_CACHE_DISABLE=true"), QStringLiteral("MESA_GLSL_CACHE_DISABLE=true")};
        QTest::newRow("nothing set") << QStringList() << shaders;
        QTest::newRow("something else set") << QStringList{QStringLiteral("HOME")} << shaders;
        for (const char *variable : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR",
                                     "MESA_GLSL_CACHE_DIR"})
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
};

QTEST_APPLESS_MAIN(RuntimeEnvironmentTest)
#include "tst_runtimeenvironment.moc"
