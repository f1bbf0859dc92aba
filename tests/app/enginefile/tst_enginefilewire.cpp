// The real program with an engine file in the user's configuration folder that replaces two tabs,
// one taking the query as UTF-8 and one as GBK: their captions on the tab strip, in the 页面 menu
// and to assistive technology, and their addresses on the wire beside the defined ones. Every host
// is mapped onto a local recording server; a request is written "host target".

#include "guitestmain.h"
#include "modaldialogwatch.h"

#include "engineaddress.h"

#include "recordinghttpserver.h"
#include "wireaddress.h"
#include "wirefixture.h"

#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "search/enginetable.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

// Values with "%", "&" and "," in them, which QSettings reads in ways of its own, and an image
// address with the query in two places.
constexpr char kEngineFile[] = "[tab2]\n"
                               "caption=必应\n"
                               "web=http://cn.bing.example/search?q={searchTerms}&form=%E6%90%9C&x=1,2\n"
                               "images=http://cn.bing.example/images/search?q={searchTerms}&first={searchTerms}\n"
                               "encoding=UTF-8\n"
                               "\n"
                               "[tab5]\n"
                               "caption=Sogou & Co\n"
                               "web=http://www.sogou.example/web?query={searchTerms}\n"
                               "images=http://pic.sogou.example/pics?query={searchTerms}\n";

const QStringList kCaptions{u"百度"_s,       u"Google"_s, u"必应"_s, u"网易"_s, u"新浪"_s,
                            u"Sogou & Co"_s, u"Tom"_s,    u"中搜"_s, u"一搜"_s, u"Lumeca"_s};

// "中文 a&b=c#d%e+f,g" as its UTF-8 and its GBK bytes, form-encoded.
const QString kQuery = u"中文 a&b=c#d%e+f,g"_s;
constexpr char kUtf8Query[] = "%E4%B8%AD%E6%96%87+a%26b%3Dc%23d%25e%2Bf%2Cg";
constexpr char kGbkQuery[] = "%D6%D0%CE%C4+a%26b%3Dc%23d%25e%2Bf%2Cg";

// The names of the object's accessible children in that role.
QStringList accessibleNames(QObject *object, QAccessible::Role role)
{
    QStringList names;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    for (int index = 0; accessible && index < accessible->childCount(); ++index) {
        if (QAccessibleInterface *child = accessible->child(index); child && child->role() == role)
            names << child->text(QAccessible::Name);
    }
    return names;
}

QStringList folderEntries(const QString &folder)
{
    QStringList entries;
    QDirIterator each(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (each.hasNext())
        entries << QDir(folder).relativeFilePath(each.next());
    entries.sort();
    return entries;
}

} // namespace

class EngineFileTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    EngineFileTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_userConfig.isValid() && m_systemConfig.isValid());
        QVERIFY(QDir(m_userConfig.path()).mkpath(u"tarnivo"_s));
        QFile file(m_userConfig.filePath(u"tarnivo/engines.ini"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kEngineFile) == qsizetype(sizeof kEngineFile - 1));
        file.close();
        m_written = QFileInfo(file).lastModified();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_userConfig.path()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_systemConfig.path()));

        // A good file tells the user nothing.
        m_watch.start(
            [this](QMessageBox *box) {
                ++m_messages;
                box->reject();
            },
            m_watch.Each);
        QVERIFY(openOnTheWire());
    }

    void captionsOnTheTabStripInTheMenuAndToAssistiveTechnology()
    {
        QCOMPARE(accessibleNames(m_tabs->tabBar(), QAccessible::PageTab), kCaptions);
        QMenu *pages = nullptr;
        for (QAction *menu : m_window->menuBar()->actions()) {
            if (menu->text() == u"页面"_s)
                pages = menu->menu();
        }
        QVERIFY(pages);
        QCOMPARE(accessibleNames(pages, QAccessible::MenuItem), kCaptions.first(search::kEngineCount));
        QCOMPARE(m_tabs->tabBar()->tabText(2), u"必应"_s);
    }

    void pageItemsSelectTheirTabs_data()
    {
        QTest::addColumn<int>("tab");
        for (int tab : {5, 2, 0})
            QTest::addRow("%d", tab) << tab;
    }

    void pageItemsSelectTheirTabs()
    {
        QFETCH(int, tab);
        QAction *item = m_window->menuItem(u"页面"_s.toStdString(), kCaptions[tab].toStdString());
        QVERIFY(item);
        item->trigger();
        QCOMPARE(m_tabs->currentIndex(), tab);
    }

    void searchAllSendsTheImageAddressesInEffect()
    {
        m_queryBox->setText(kQuery);
        const Text query = toText(kQuery);
        QByteArrayList expected;
        for (int tab : search::kSearchOrder) {
            if (tab == 2)
                expected.append("cn.bing.example /images/search?q="_ba + kUtf8Query + "&first=" + kUtf8Query);
            else if (tab == 5)
                expected.append("pic.sogou.example /pics?query="_ba + kGbkQuery);
            else
                expected.append(onTheWire(imageSearchOf(search::definedEngines()[std::size_t(tab)], query)));
        }
        expected.append("www.lumeca.com /gg/so1.htm");
        expected.append("www.lumeca.com /");
        m_server.clearRequests();
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        expectExactly(expected);
        QTRY_VERIFY_WITH_TIMEOUT(m_searchCurrentTab->isEnabled(), 5000);
    }

    void searchCurrentTabSendsTheWebAddressInEffect_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("2, UTF-8") << 2 << "cn.bing.example /search?q="_ba + kUtf8Query + "&form=%E6%90%9C&x=1,2";
        QTest::newRow("5, GBK") << 5 << "www.sogou.example /web?query="_ba + kGbkQuery;
        QTest::newRow("0, as defined") << 0 << onTheWire(webSearchOf(search::definedEngines()[0], toText(kQuery)));
    }

    void searchCurrentTabSendsTheWebAddressInEffect()
    {
        QFETCH(int, tab);
        QFETCH(QByteArray, request);
        QVERIFY(m_searchCurrentTab->isEnabled());
        m_queryBox->setText(kQuery);
        m_tabs->setCurrentIndex(tab);
        m_server.clearRequests();
        QTest::mouseClick(m_searchCurrentTab, Qt::LeftButton);
        expectExactly({request, "www.lumeca.com /"});
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_messages, 0);
        // Read, never written: the file as it was, and nothing beside it.
        QCOMPARE(folderEntries(m_userConfig.path()), (QStringList{u"tarnivo"_s, u"tarnivo/engines.ini"_s}));
        QCOMPARE(folderEntries(m_systemConfig.path()), QStringList());
        QFile file(m_userConfig.filePath(u"tarnivo/engines.ini"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(kEngineFile));
        QCOMPARE(QFileInfo(file).lastModified(), m_written);
    }

private:
    // A folder name that is not ASCII, read whatever the locale.
    QTemporaryDir m_userConfig{QDir::tempPath() + u"/引擎配置-XXXXXX"_s};
    QTemporaryDir m_systemConfig;
    QDateTime m_written;
    ModalDialogWatch<QMessageBox> m_watch;
    int m_messages = 0;
};

TARNIVO_WIRE_TEST_MAIN(EngineFileTest)

#include "tst_enginefilewire.moc"
