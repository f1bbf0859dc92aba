// The real program with a partly bad engine file in the system's configuration folders: it starts,
// tells the user once what is wrong, naming the file, the group and the key, and shows the good
// group's caption while the tabs of the bad groups keep their defined ones.

#include "guitestmain.h"

#include "mainwindowfixture.h"

#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tarnivo;
using namespace Qt::StringLiterals;

namespace {

// Three groups, three outcomes: [tab1] is sound, [tab3] has a good caption but an ftp address, and
// [tab12] names a tab beyond the ten that 选择夹1 has.
constexpr char kEngineFile[] = "[tab1]\n"
                               "caption=好搜\n"
                               "[tab3]\n"
                               "caption=坏搜\n"
                               "web=ftp://bad.example/?q={searchTerms}\n"
                               "[tab12]\n"
                               "caption=多余\n";

struct Shown {
    QString title;
    QString text;
};

} // namespace

// Puts the engine file in place and opens the window once in initTestCase; both cases then only
// read what that start left behind, the recorded boxes and the captions.
class EngineFileMessageTest final : public QObject, private testing::MainWindowFixture
{
    Q_OBJECT
public:
    explicit EngineFileMessageTest(Application &application) : m_application(application) { }

private slots:
    void initTestCase()
    {
        QVERIFY(m_userConfig.isValid() && m_systemConfig.isValid());
        const QString system = m_systemConfig.filePath(u"xdg"_s);
        QVERIFY(QDir().mkpath(system + u"/tarnivo"_s));
        m_path = system + u"/tarnivo/engines.ini"_s;
        QFile file(m_path);
        // sizeof counts bytes and includes the closing NUL, which write() stops at, hence the
        // minus one.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kEngineFile) == qsizetype(sizeof kEngineFile - 1));
        file.close();
        // An empty user folder keeps the settings of whoever runs the test out of the result.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_userConfig.path()));
        // The first folder is never created, so the file has to be found through the second entry
        // of the list.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_systemConfig.filePath(u"empty"_s) + u':' + system));

        // A modal box blocks its caller in an event loop of its own; the timer still fires there,
        // notes the box and closes it. It must run before the window opens, or a box shown during
        // opening would wait for ever.
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_shown.append({box->windowTitle(), box->text()});
                box->accept();
            }
        });
        m_watch.start(20);
        QVERIFY(openMainWindow(m_application));
    }

    void toldOnceNamingFileGroupAndKey()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_shown.size(), qsizetype(1), 10000);
        // Some 25 more ticks of the watch, time for a second box to show up.
        QTest::qWait(500);
        QCOMPARE(m_shown.size(), qsizetype(1));
        QCOMPARE(m_shown[0].title, u"引擎文件有误"_s);
        const QString &text = m_shown[0].text;
        for (const QString &words : {m_path, u"[tab3] web：不是 http 或 https 地址"_s, u"[tab12]"_s})
            QVERIFY2(text.contains(words), qPrintable(words + u" not in:\n"_s + text));
        // The closing bracket matters: "[tab12]" does not contain "[tab1]".
        QVERIFY2(!text.contains(u"[tab1]"_s), qPrintable(text));
    }

    void goodGroupsApplyAndBadOnesKeepTheDefinedEngine()
    {
        QVERIFY(m_window->isVisible());
        QTabBar *strip = m_tabs->tabBar();
        QCOMPARE(strip->tabText(1), u"好搜"_s);
        // The caption 坏搜 was valid by itself, but the bad address discards its whole group.
        QCOMPARE(strip->tabText(3), u"网易"_s);
        QVERIFY(m_window->menuItem("页面/好搜"));
        QVERIFY(m_window->menuItem("页面/网易"));
        QVERIFY(!m_window->menuItem("页面/坏搜"));
        QVERIFY(m_window->unboundEvents().empty());
    }

private:
    Application &m_application;
    QTemporaryDir m_userConfig;
    QTemporaryDir m_systemConfig;
    QString m_path;
    QTimer m_watch;
    QList<Shown> m_shown;
};

TARNIVO_GUI_TEST_MAIN(EngineFileMessageTest)

#include "tst_enginefilemessage.moc"
