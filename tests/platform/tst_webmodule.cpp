// The web views' library as the program loads it from beside itself: a library that is missing,
// is no library or lacks the entry point leaves the views empty and says why in one warning of
// its logging category; a good one loads without a word.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class WebModuleTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsFromBesideTheProgram_data()
    {
        QTest::addColumn<QString>("library"); // copied into the library's place; empty: none there
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("warning"); // what the one line on stderr holds; empty: no line
        QTest::newRow("missing") << QString() << QByteArray("none") << QByteArray("libtarnivo_web.so is missing");
        QTest::newRow("not a library") << QStringLiteral(TARNIVO_CHECK_PATH) << QByteArray("none")
                                       << QByteArray("libtarnivo_web.so: ");
        QTest::newRow("no entry point") << QStringLiteral(TARNIVO_NO_ENTRY_PATH) << QByteArray("none")
                                        << QByteArray("libtarnivo_web.so has no tarnivo_web_module");
        QTest::newRow("entry point") << QStringLiteral(TARNIVO_WITH_ENTRY_PATH) << QByteArray("loaded") << QByteArray();
    }

    void loadsFromBesideTheProgram()
    {
        QFETCH(QString, library);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, warning);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir base(root.path());
        QVERIFY(base.mkpath(u"bin"_s));
        const QString program = base.filePath(u"bin/check"_s);
        QVERIFY(QFile::copy(QStringLiteral(TARNIVO_CHECK_PATH), program));
        const QString place = QDir::cleanPath(base.filePath(QStringLiteral("bin/" TARNIVO_WEB_MODULE_PATH)));
        QVERIFY(QDir().mkpath(QFileInfo(place).path()));
        if (!library.isEmpty())
            QVERIFY(QFile::copy(library, place));

        QProcess check;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"QT_LOGGING_RULES"_s);
        environment.remove(u"QT_MESSAGE_PATTERN"_s);
        check.setProcessEnvironment(environment);
        check.start(program, {});
        QVERIFY2(check.waitForFinished(30000), qPrintable(check.errorString()));
        QCOMPARE(check.exitStatus(), QProcess::NormalExit);
        QCOMPARE(check.exitCode(), 0);
        QCOMPARE(check.readAllStandardOutput().trimmed(), answer);
        QByteArrayList lines;
        for (const QByteArray &line : check.readAllStandardError().split('\n')) {
            if (line.contains("tarnivo"))
                lines.append(line);
        }
        if (warning.isEmpty()) {
            QVERIFY2(lines.isEmpty(), lines.join('\n').constData());
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith("tarnivo.webviews: the browser views cannot work: "),
                     lines.first().constData());
            QVERIFY2(lines.first().contains(warning), lines.first().constData());
        }
    }
};

QTEST_GUILESS_MAIN(WebModuleTest)
#include "tst_webmodule.moc"
