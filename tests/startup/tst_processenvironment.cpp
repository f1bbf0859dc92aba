// The program's own process environment: the user's Chromium flags stay first and whole, with the
// program's after them, and the environment as the user started the program is kept as it was,
// for the programs the program starts.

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

class ProcessEnvironmentTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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

QTEST_APPLESS_MAIN(ProcessEnvironmentTest)
#include "tst_processenvironment.moc"
