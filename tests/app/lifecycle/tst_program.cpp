// The real program, as a user starts and closes it: the window maps, closing it through the
// window's close request ends the process with exit code 0 and nothing printed about pages or
// profiles still alive; a normal start and close print nothing at all, unless the user's own
// logging rules ask, also in a desktop session whose session manager (a real one, xsm) keeps its
// ICE authority file in XDG_RUNTIME_DIR, as Debian's libICE does; without a display it says so in
// one line, in Chinese where the terminal's locale can show it, and exits with 1. The web engine is
// not among the libraries the program starts with.

#include "childprocesses.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kHostRules = QStringLiteral(R"(--host-resolver-rules="MAP * 127.0.0.1:9")");

struct Run {
    int exitCode = -1;
    QString errors;
};

} // namespace

class ProgramTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closingTheWindowExitsWithZero()
    {
        Run run;
        startAndClose(QProcessEnvironment::systemEnvironment(), run);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!run.errors.contains(QLatin1String("Release of profile")), qPrintable(run.errors));
        QVERIFY2(!run.errors.contains(QLatin1String("still not deleted")), qPrintable(run.errors));
    }

    void startAndCloseAreQuiet_data()
    {
        QTest::addColumn<QString>("loggingRules");
        QTest::addColumn<QString>("userFlags");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("inSession"); // under a session manager, ICEAUTHORITY unset
        QTest::newRow("user asks for nothing") << QString() << QString() << QString() << false;
        // The program registers with the session manager, which lets it in.
        QTest::newRow("in a session, its ICE authority in the runtime folder")
            << QString() << QString() << QString() << true;
        // The user's rules rank above the program's own (Qt 6.4 dumps at the info level, 6.8 at the
        // debug level).
        QTest::newRow("user asks for the web engine's dump") << QStringLiteral("qt.webenginecontext=true") << QString()
                                                             << QStringLiteral("qt.webenginecontext:") << false;
        QTest::newRow("user asks for Chromium's log")
            << QString() << QStringLiteral("--enable-logging=stderr --v=1") << QStringLiteral(":VERBOSE1:") << false;
    }

    void startAndCloseAreQuiet()
    {
        QFETCH(QString, loggingRules);
        QFETCH(QString, userFlags);
        QFETCH(QString, expected);
        QFETCH(bool, inSession);
        // As in a desktop session: its runtime directory exists (Qt warns about it otherwise).
        QTemporaryDir runtimeDirectory;
        QVERIFY(runtimeDirectory.isValid());
        QVERIFY(QFile::setPermissions(runtimeDirectory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory.path());
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        environment.remove(QStringLiteral("QT_LOGGING_CONF"));
        environment.remove(QStringLiteral("SESSION_MANAGER"));
        if (!loggingRules.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        QTemporaryDir home;
        QProcess sessionManager;
        if (inSession) {
            QVERIFY(home.isValid());
            environment.insert(QStringLiteral("HOME"), home.path());
            environment.remove(QStringLiteral("ICEAUTHORITY"));
            startSessionManager(sessionManager, environment);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(environment.contains(QStringLiteral("SESSION_MANAGER")));
            // Where libICE keeps it when ICEAUTHORITY is unset and the runtime folder is named.
            QVERIFY(QFileInfo(QDir(runtimeDirectory.path()).filePath(QStringLiteral("ICEauthority"))).size() > 0);
        }
        Run run;
        // What the user asked to see comes from the web engine, which starts once the window has
        // painted: the window is closed only once it has.
        startAndClose(environment, run, userFlags, !expected.isEmpty());
        if (inSession) {
            sessionManager.kill();
            sessionManager.waitForFinished();
        }
        if (QTest::currentTestFailed())
            return;
        if (expected.isEmpty())
            QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
        else
            QVERIFY2(run.errors.contains(expected), qPrintable(run.errors));
    }

    // The window maps without waiting for the dynamic loader to take in the web engine (some
    // 90 libraries in all): the program loads the engine's library only once the window has
    // painted. Linked into the program, it would be loaded before main() runs.
    void programDoesNotLinkTheWebEngine()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(TARNIVO_EXECUTABLE)});
        if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
            QSKIP("ldd cannot list the program's libraries here");
        const QByteArray libraries = ldd.readAllStandardOutput();
        QVERIFY2(libraries.contains("libQt6Widgets"), libraries.constData());
        QVERIFY2(!libraries.contains("libQt6WebEngine"), libraries.constData());
    }

    void withoutDisplayExitsWithOne_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("locale");   // LANG and LC_ALL
        QTest::addColumn<QByteArray>("codec"); // what the line is written in
        QTest::addColumn<QString>("says");
        QTest::newRow("no display named")
            << QString() << QStringLiteral("C") << QByteArray("UTF-8") << QStringLiteral("no display");
        // A display nothing listens on.
        QTest::newRow("display cannot be opened")
            << QStringLiteral(":4242") << QStringLiteral("C") << QByteArray("UTF-8") << QStringLiteral("\":4242\"");
        // Chinese wherever the terminal can show it, also where the locale itself is not installed.
        QTest::newRow("no display named, zh_CN.UTF-8")
            << QString() << QStringLiteral("zh_CN.UTF-8") << QByteArray("UTF-8") << QStringLiteral("没有显示");
        QTest::newRow("display cannot be opened, zh_CN.UTF-8")
            << QStringLiteral(":4242") << QStringLiteral("zh_CN.UTF-8") << QByteArray("UTF-8")
            << QStringLiteral("无法打开显示“:4242”");
        QTest::newRow("no display named, C.UTF-8")
            << QString() << QStringLiteral("C.UTF-8") << QByteArray("UTF-8") << QStringLiteral("需要图形会话");
        QTest::newRow("no display named, zh_CN.GB18030")
            << QString() << QStringLiteral("zh_CN.GB18030") << QByteArray("GB18030") << QStringLiteral("没有显示");
    }

    void withoutDisplayExitsWithOne()
    {
        QFETCH(QString, display);
        QFETCH(QString, locale);
        QFETCH(QByteArray, codec);
        QFETCH(QString, says);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("LANG"), locale);
        environment.insert(QStringLiteral("LC_ALL"), locale);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARNIVO_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForFinished(30000));
        QStringDecoder decoder(codec.constData());
        QVERIFY(decoder.isValid());
        const QString errors = decoder.decode(program.readAllStandardError());
        QVERIFY2(!decoder.hasError(), qPrintable(errors));
        // A normal exit: no signal, so no core dump.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(errors.endsWith(u'\n') && errors.count(u'\n') == 1, qPrintable(errors));
        QVERIFY2(errors.contains(says), qPrintable(errors));
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }

private:
    // Starts xsm with the environment's HOME and runtime folder, and puts the address it listens on
    // into `environment`, as for a program of the session: read from the one program xsm starts.
    static void startSessionManager(QProcess &sessionManager, QProcessEnvironment &environment)
    {
        const QString xsm = QStandardPaths::findExecutable(QStringLiteral("xsm"));
        QVERIFY2(!xsm.isEmpty(), "no xsm (x11-session-utils) to run a session");
        const QDir home(environment.value(QStringLiteral("HOME")));
        const QString address = home.filePath(QStringLiteral("session-manager"));
        const QString client = home.filePath(QStringLiteral("client.sh"));
        QFile script(client);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "printf '%s' \"$SESSION_MANAGER\" > \"$0.part\" && mv \"$0.part\" '"
                     + QFile::encodeName(address) + "'\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile startup(home.filePath(QStringLiteral(".xsmstartup")));
        QVERIFY(startup.open(QIODevice::WriteOnly));
        startup.write(QFile::encodeName(client) + '\n');
        startup.close();
        sessionManager.setProcessEnvironment(environment);
        sessionManager.setStandardOutputFile(QProcess::nullDevice());
        sessionManager.setStandardErrorFile(QProcess::nullDevice());
        sessionManager.start(xsm, {});
        QVERIFY(sessionManager.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(address), 30000);
        QFile listening(address);
        QVERIFY(listening.open(QIODevice::ReadOnly));
        const QString manager = QString::fromLocal8Bit(listening.readAll());
        QVERIFY(!manager.isEmpty());
        environment.insert(QStringLiteral("SESSION_MANAGER"), manager);
    }

    static void startAndClose(QProcessEnvironment environment, Run &run, const QString &userFlags = {},
                              bool afterTheEngineStarted = false)
    {
        QProcess program;
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), (userFlags + u' ' + kHostRules).trimmed());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARNIVO_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        if (afterTheEngineStarted)
            QTRY_VERIFY_WITH_TIMEOUT(!tarnivo::testing::childProcesses(program.processId()).isEmpty(), 30000);

        const int closed = QProcess::execute(
            QStringLiteral(TARNIVO_XWINDOW),
            {QStringLiteral("close"), QStringLiteral("--timeout"), QStringLiteral("30"), QStringLiteral("--pid"),
             QString::number(program.processId()), QStringLiteral("Tarnivo—图片搜索")});
        QCOMPARE(closed, 0);
        QVERIFY(program.waitForFinished(30000));
        run.errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        run.exitCode = program.exitCode();
        QCOMPARE(run.exitCode, 0);
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_program.moc"
