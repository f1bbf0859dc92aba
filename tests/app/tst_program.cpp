// The real program, as a user starts and closes it: the window maps, closing it through the
// window's close request ends the process with exit code 0 and nothing printed about pages or
// profiles still alive.

#include <QProcess>
#include <QTest>

class ProgramTest final : public QObject
{
    Q_OBJECT
private slots:
    void closingTheWindowExitsWithZero()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QStringLiteral(R"(--host-resolver-rules="MAP * 127.0.0.1:9")"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARNIVO_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());

        const int closed = QProcess::execute(QStringLiteral(TARNIVO_XWINDOW),
                                             {QStringLiteral("close"), QStringLiteral("--timeout"), QStringLiteral("30"),
                                              QStringLiteral("--pid"), QString::number(program.processId()),
                                              QStringLiteral("Tarnivo—图片搜索")});
        QCOMPARE(closed, 0);
        QVERIFY(program.waitForFinished(30000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(!errors.contains(QLatin1String("Release of profile")), qPrintable(errors));
        QVERIFY2(!errors.contains(QLatin1String("still not deleted")), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_program.moc"
