// The program's main window started with a bad engine file in the system's configuration folders,
// one file and one start per row: each time it starts, tells the user once what is wrong, naming
// the file, the group and the key, and shows the good group's caption while the tabs of the bad
// groups keep their defined ones.

#include "guitestmain.h"
#include "modaldialogwatch.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "ui/mainwindowunits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnivo;
using namespace Qt::StringLiterals;

class EngineFileMessageTest final : public QObject
{
    Q_OBJECT
public:
    explicit EngineFileMessageTest(Application &application) : m_application(application) { }

private Q_SLOTS:
    void toldOnceAndStartedWithTheGoodGroups_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: a folder where the file should be
        QTest::addColumn<QStringList>("words");  // in the message, besides the file's path
        QTest::addColumn<QString>("tab1");       // the captions then shown on tabs 1 and 3
        QTest::addColumn<QString>("tab3");
        QTest::addColumn<QByteArray>("next"); // a file in the next place; null: none
        const QByteArray good = "[tab1]\ncaption=好搜\n";
        QTest::newRow("not readable") << QByteArray() << QStringList{u"文件无法读取"_s} << u"Google"_s << u"网易"_s
                                      << QByteArray();
        QTest::newRow("not well formed") << good + "[tab3\ncaption=坏搜\n"
                                         << QStringList{u"不是格式正确的 INI 文件"_s} << u"Google"_s << u"网易"_s
                                         << QByteArray();
        QTest::newRow("partly bad") << good
                + "[tab3]\ncaption=坏搜\nweb=ftp://bad.example/?q={searchTerms}\n"
                  "[tab12]\ncaption=多余\n"
                                    << QStringList{u"[tab3] web：不是 http 或 https 地址"_s, u"[tab12]"_s} << u"好搜"_s
                                    << u"网易"_s << QByteArray();
        QTest::newRow("a folder in its place, a good file in the next")
            << QByteArray() << QStringList{u"文件无法读取：那里是一个文件夹，不是文件"_s, u"改读下一个位置"_s}
            << u"好搜"_s << u"网易"_s << good;
        QTest::newRow("a value cut by an unquoted ;")
            << good + "[tab3]\ncaption=坏搜\nweb=http://bad.example/web?q={searchTerms};src=nc\n"
            << QStringList{u"[tab3] web（第 5 行）：值里有不在双引号里的“;”"_s, u"“;src=nc”"_s} << u"好搜"_s
            << u"网易"_s << QByteArray();
        QTest::newRow("a line the reader does not take")
            << good + "[tab3]\ncaption＝坏搜\n"
            << QStringList{u"[tab3] 第 4 行：“caption＝坏搜”"_s, u"半角"_s} << u"好搜"_s << u"网易"_s << QByteArray();
        QTest::newRow("a key above the first group")
            << "caption=坏搜\n" + good << QStringList{u"caption（第 1 行）：不在任何组里"_s} << u"好搜"_s << u"网易"_s
            << QByteArray();
    }

    void toldOnceAndStartedWithTheGoodGroups()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, words);
        QFETCH(QString, tab1);
        QFETCH(QString, tab3);
        QFETCH(QByteArray, next);
        QTemporaryDir user;
        QTemporaryDir system;
        QVERIFY(user.isValid() && system.isValid());
        const QString path = system.filePath(u"xdg/tarnivo/engines.ini"_s);
        if (content.isNull()) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(QDir().mkpath(system.filePath(u"xdg/tarnivo"_s)));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        const QString nextPath = system.filePath(u"next/tarnivo/engines.ini"_s);
        if (!next.isNull()) {
            QVERIFY(QDir().mkpath(system.filePath(u"next/tarnivo"_s)));
            QFile file(nextPath);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(next) == next.size());
        }
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.path()));
        qputenv("XDG_CONFIG_DIRS",
                QFile::encodeName(system.filePath(u"empty"_s) + u':' + system.filePath(u"xdg"_s) + u':'
                                  + system.filePath(u"next"_s)));

        QStringList shown;
        testing::ModalDialogWatch<QMessageBox> watch;
        watch.start(
            [&](QMessageBox *box) {
                shown << box->windowTitle() + u'\n' + box->text();
                box->accept();
            },
            watch.Each);
        FormWindow &window = startUp(m_application);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QTest::qWait(300); // time for a second message, which must not come
        QStringList captions;
        auto *tabs = qobject_cast<TabControl *>(window.control(ui::kTabControl));
        QVERIFY(tabs);
        for (int tab = 0; tab < tabs->count(); ++tab)
            captions << tabs->tabBar()->tabText(tab);
        QCOMPARE(shown.size(), qsizetype(1));
        QVERIFY2(shown[0].startsWith(u"引擎文件有误\n"_s), qPrintable(shown[0]));
        for (const QString &word : words + QStringList{path} + (next.isNull() ? QStringList() : QStringList{nextPath}))
            QVERIFY2(shown[0].contains(word), qPrintable(word + u" not in:\n"_s + shown[0]));
        QVERIFY2(!shown[0].contains(u"[tab1]"_s), qPrintable(shown[0]));
        // A group is named as the file names it: [General] only where the file has one.
        QVERIFY2(content.contains("[General]") || !shown[0].contains(u"[General]"_s), qPrintable(shown[0]));
        QCOMPARE(captions.size(), qsizetype(10));
        QCOMPARE(captions[1], tab1);
        QCOMPARE(captions[3], tab3);
        QCOMPARE(captions[9], u"Lumeca"_s);
    }

private:
    Application &m_application;
};

TARNIVO_GUI_TEST_MAIN(EngineFileMessageTest)

#include "tst_enginefilemessage.moc"
