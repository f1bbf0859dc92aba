// Saving tells the truth: a save that cannot be done, or that breaks off, shows a message box
// naming the file and the reason, in Chinese, and leaves no file by that name (nor a page's folder
// of files); a save that works shows nothing, also where the file system reports no room left
// (run so with TARNIVO_TEST_NO_SPACE and the shim that says so preloaded). The page comes from a
// local recording server; the place is chosen through the save-dialog seam, or typed into the real
// save dialog where what the dialog makes of a name is the point. HOME is a temporary folder. A
// download's name as its server gives it is suggested only made safe.

#include "guitestmain.h"
#include "modaldialogwatch.h"
#include "pngpicture.h"
#include "recordinghttpserver.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "platform/web/savelocation.h"
#include "platform/web/webprofile.h"
#include "startup/chromiumflags.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <memory>

#include <sys/mount.h>
#include <unistd.h>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int kLoadTimeout = 30000;

// Larger than the small file system the disk-full case saves to.
const QByteArray kPageBody = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>page</title></head><body><p>"
    + QByteArray("saved words ").repeated(40000) + "</p></body></html>";
// The same with a picture, which a complete page keeps in a folder of its own beside it.
const QByteArray kPicturedPageBody = QByteArray(kPageBody).replace("<p>", "<p><img src=\"/dot.gif\">");
const QByteArray kDotGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
const QByteArray kDownloadBody = QByteArray("numbers of the quarter\n").repeated(40000);

QMessageBox *shownMessage()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// A file system of its own at a folder, for as long as it lives; root only.
class Mount final
{
public:
    Mount(const QString &folder, const char *options) : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options) == 0;
    }
    ~Mount()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    bool remountReadOnly()
    {
        return ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace

class SaveFailuresTest final : public QObject
{
    Q_OBJECT
public:
    SaveFailuresTest(Application &application, ReservedPort &port, const QString &home)
        : m_application(application), m_port(port), m_home(home)
    { }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen(m_port));
        m_server.setResponse("/favicon.ico", {404, "text/plain", {}});
        m_server.setResponse("/page.html", {200, "text/html; charset=utf-8", kPageBody});
        m_server.setResponse("/pictured.html", {200, "text/html; charset=utf-8", kPicturedPageBody});
        m_server.setResponse("/dot.gif", {200, "image/gif", kDotGif});
        m_server.setResponse("/notes.txt", {200, "text/plain; charset=utf-8", kPageBody});
        m_server.setResponse("/picture.png", {200, "image/png", testing::pngPicture()});
        const QList<std::pair<QByteArray, QByteArray>> attachment{
            {"Content-Disposition", R"(attachment; filename="numbers.txt")"}};
        m_server.setResponse("/numbers.txt", {200, "text/plain", kDownloadBody, attachment});
        m_server.setResponse("/cut.txt", {200, "text/plain", kDownloadBody, attachment});
        m_server.setFault("/cut.txt", Fault::CutShort);
        useChoice();
        m_window = &startUp(m_application);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_view = browserView(m_window->control("百度"));
        QVERIFY(m_view);
        qobject_cast<TabControl *>(m_window->control("选择夹1"))->setCurrentIndex(0);
        QVERIFY(m_folder.isValid());
        // Run on file systems that report no room left: see that they do.
        if (qEnvironmentVariableIsSet("TARNIVO_TEST_NO_SPACE")) {
            const QStorageInfo storage(m_folder.path());
            QVERIFY(storage.isValid());
            QCOMPARE(storage.bytesAvailable(), 0);
        }
    }

    void cleanupTestCase() { WebProfile::setSaveLocationPrompt({}); }

    void failedSaveIsTold_data()
    {
        QTest::addColumn<QString>("place");   // under the test's folder
        QTest::addColumn<QString>("prepare"); // what the folder is made into first
        QTest::addColumn<bool>("download");   // a download rather than the page
        QTest::addColumn<QString>("reason");  // empty: saved, and nothing shown
        QTest::newRow("saved") << u"ok/page.html"_s << u"folder"_s << false << QString();
        QTest::newRow("saved with a picture") << u"ok/pictured.html"_s << u"folder"_s << false << QString();
        QTest::newRow("saved, a text page") << u"ok/notes.txt"_s << u"folder"_s << false << QString();
        QTest::newRow("saved, a picture") << u"ok/picture.png"_s << u"folder"_s << false << QString();
        QTest::newRow("download saved") << u"ok/numbers.txt"_s << u"folder"_s << true << QString();
        QTest::newRow("folder not writable") << u"locked/page.html"_s << u"read-only"_s << false << u"没有写入权限"_s;
        QTest::newRow("folder missing") << u"missing/page.html"_s << QString() << false << u"文件夹不存在"_s;
        QTest::newRow("picture, folder missing") << u"missing/picture.png"_s << QString() << false << u"文件夹不存在"_s;
        QTest::newRow("name too long") << u"ok/"_s + QString(300, u'名') + u".html"_s << u"folder"_s << false
                                       << u"文件名太长"_s;
        QTest::newRow("name of a folder") << u"ok/taken"_s << u"folder"_s << false << u"已有同名的文件夹"_s;
        QTest::newRow("disk full") << u"small/page.html"_s << u"small"_s << false << u"磁盘空间不足"_s;
        QTest::newRow("disk full, page with a picture")
            << u"small/pictured.html"_s << u"small"_s << false << u"磁盘空间不足"_s;
        QTest::newRow("download disk full") << u"small/numbers.txt"_s << u"small"_s << true << u"磁盘空间不足"_s;
        QTest::newRow("download cut short") << u"ok/cut.txt"_s << u"folder"_s << true << u"网络连接中断，下载未完成"_s;
    }

    void failedSaveIsTold()
    {
        QFETCH(QString, place);
        QFETCH(QString, prepare);
        QFETCH(bool, download);
        QFETCH(QString, reason);
        const QString path = QDir(m_folder.path()).filePath(place);
        const QString folder = QFileInfo(path).absolutePath();
        std::unique_ptr<Mount> mount;
        if (!prepare.isEmpty())
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(QDir(m_folder.path()).filePath(u"ok/taken"_s)));
        if (prepare == u"read-only") {
            if (geteuid() == 0) {
                // Root writes whatever the mode bits say: the folder is a read-only file system.
                mount = std::make_unique<Mount>(folder, "size=64k");
                QVERIFY(mount->mounted());
                QVERIFY(mount->remountReadOnly());
            } else {
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            }
        } else if (prepare == u"small") {
            if (geteuid() != 0)
                QSKIP("a small file system can be mounted only as root");
            mount = std::make_unique<Mount>(folder, "size=64k");
            QVERIFY(mount->mounted());
        }
        QVERIFY(!shownMessage());

        m_choice = path;
        // The file's name says what is served.
        const QString name = QFileInfo(place).fileName();
        const QString served =
            QStringList{u"cut.txt"_s, u"numbers.txt"_s, u"notes.txt"_s, u"pictured.html"_s, u"picture.png"_s}.contains(
                name)
            ? name
            : u"page.html"_s;
        const QByteArray address = "http://127.0.0.1:" + QByteArray::number(m_server.port()) + '/' + served.toLatin1();
        const QString pageFiles = folder + u'/' + QFileInfo(path).completeBaseName() + u"_files"_s;
        if (download) {
            clickLinkTo(address);
            if (QTest::currentTestFailed())
                return;
        } else {
            QSignalSpy loaded(m_view, &BrowserView::loadFinished);
            m_window->services().setTextProperty("百度", Property::Address, address);
            QVERIFY(loaded.wait(kLoadTimeout));
            m_window->menuItem("文件", "保存当前页")->trigger();
        }

        if (reason.isEmpty()) {
            const QByteArray expected = download ? kDownloadBody
                : served == u"picture.png"_s     ? testing::pngPicture()
                                                 : QByteArray("saved words saved words");
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= expected.size(), kLoadTimeout);
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().contains(expected));
            QTest::qWait(1000);
            QVERIFY(!shownMessage());
            QVERIFY(QFile::remove(path));
            if (served == u"pictured.html") {
                QVERIFY(QFileInfo(pageFiles).isDir());
                QVERIFY(!QDir(pageFiles).isEmpty());
            }
            QDir(pageFiles).removeRecursively();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(shownMessage(), kLoadTimeout);
            QMessageBox *box = shownMessage();
            qInfo("%s: %s", qPrintable(box->windowTitle()), qPrintable(box->text()));
            QCOMPARE(box->windowTitle(), u"保存失败"_s);
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(box->text(), u"无法保存文件“%1”：%2。"_s.arg(path, reason));
            QVERIFY(box->isModal());
            box->accept();
            QTRY_VERIFY(!shownMessage());
            // Nothing by that name was left as if saved, a while later too.
            QTest::qWait(500);
            QVERIFY(!QFileInfo(path).isFile());
            // Nor the page's folder of files.
            QVERIFY(!QFileInfo::exists(pageFiles));
        }
        if (prepare == u"read-only" && geteuid() != 0)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The suggested name of a page is its title, cut where the file system's 255 bytes of a name end,
    // between two characters, never inside one; and the page saves under it.
    void suggestedNameFitsTheFileSystem_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("short title") << u"搜索结果 第一页"_s;
        QTest::newRow("85 Chinese characters") << QString(85, u'猫');
        QTest::newRow("200 Chinese characters") << QString(200, u'页');
        QTest::newRow("250 letters") << QString(250, u'a');
        QTest::newRow("300 letters") << QString(300, u'a');
        QTest::newRow("emoji at the cut") << u"a"_s + u"😀"_s.repeated(70);
        QTest::newRow("marks on letters") << u"e\u0301"_s.repeated(100);
    }

    void suggestedNameFitsTheFileSystem()
    {
        QFETCH(QString, title);
        const QByteArray page = "/titled/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        m_server.setResponse(page,
                             {200, "text/html; charset=utf-8",
                              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title.toUtf8()
                                  + "</title></head><body><p>titled words</p></body></html>"});
        const QString folder = QDir(m_folder.path()).filePath(u"titled"_s);
        QVERIFY(QDir().mkpath(folder));
        QSignalSpy loaded(m_view, &BrowserView::loadFinished);
        m_window->services().setTextProperty("百度", Property::Address,
                                             "http://127.0.0.1:" + QByteArray::number(m_server.port()) + page);
        QVERIFY(loaded.wait(kLoadTimeout));
        QCOMPARE(m_view->title(), title);
        m_choice = folder + u'/';
        m_suggested.clear();
        m_window->menuItem("文件", "保存当前页")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m_suggested.isEmpty(), kLoadTimeout);

        const QString name = QFileInfo(m_suggested).fileName();
        QVERIFY2(QFile::encodeName(name).size() <= 255, qPrintable(name));
        QVERIFY2(name.endsWith(u".html"), qPrintable(name));
        const QString kept = name.chopped(5);
        QVERIFY2(!kept.isEmpty() && title.startsWith(kept), qPrintable(name));
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, title);
        characters.setPosition(kept.size());
        QVERIFY2(characters.isAtBoundary(), qPrintable(name));
        if (kept.size() < title.size()) {
            // As much of the title as fits.
            const qsizetype next = characters.toNextBoundary();
            QVERIFY2(QFile::encodeName(title.left(next) + u".html"_s).size() > 255, qPrintable(name));
        }
        const QString path = QDir(folder).filePath(name);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, kLoadTimeout);
        QTest::qWait(500);
        QVERIFY(!shownMessage());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("titled words"));
        QVERIFY(QDir(folder).removeRecursively());
    }

    // A download's name as its server gives it: one that would plant a hidden file, reach out of
    // the folder or hide its real end is suggested safe, and the file is saved under that name.
    void downloadIsSuggestedASafeName_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("name");
        QTest::newRow("up a folder, hidden")
            << QByteArray(R"(attachment; filename="../.bash_profile")") << u"bash_profile"_s;
        QTest::newRow("up two folders, hidden") << QByteArray(R"(attachment; filename="../../.bashrc")") << u"bashrc"_s;
        QTest::newRow("right-to-left override")
            << QByteArray("attachment; filename*=UTF-8''invoice%E2%80%AEfdp.sh") << u"invoice_fdp.sh"_s;
        QTest::newRow("control characters")
            << QByteArray("attachment; filename*=UTF-8''a%01b%09c%0Ad%1B%5B31m.txt") << u"a_b_c_d_[31m.txt"_s;
        QTest::newRow("300 bytes") << "attachment; filename=\"" + QByteArray(296, 'x') + ".pdf\""
                                   << QString(242, u'x') + u".pdf"_s;
    }

    void downloadIsSuggestedASafeName()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(QString, name);
        const QByteArray served = "/named/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        m_server.setResponse(served,
                             {200, "application/octet-stream", kDownloadBody, {{"Content-Disposition", disposition}}});
        const QString folder = QDir(m_folder.path()).filePath(u"named"_s);
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        m_choice = folder + u'/';
        m_suggested.clear();
        // The download as the program started it, to know when the engine is done with it.
        QObject watch;
        QPointer<QWebEngineDownloadRequest> started;
        connect(m_application.profile(), &QWebEngineProfile::downloadRequested, &watch,
                [&started](QWebEngineDownloadRequest *download) { started = download; });
        clickLinkTo("http://127.0.0.1:" + QByteArray::number(m_server.port()) + served);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!m_suggested.isEmpty(), kLoadTimeout);
        QCOMPARE(QFileInfo(m_suggested).fileName(), name);
        QCOMPARE(QFileInfo(m_suggested).absolutePath(), saveStartFolder());
        const QString path = QDir(folder).filePath(name);
        QTRY_VERIFY_WITH_TIMEOUT(started && started->isFinished(), kLoadTimeout);
        QCOMPARE(started->state(), QWebEngineDownloadRequest::DownloadCompleted);
        QCOMPARE(QFileInfo(path).size(), kDownloadBody.size());
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{name});
        QVERIFY2(!shownMessage(), qPrintable(shownMessage() ? shownMessage()->text() : QString()));
        QVERIFY(QDir(folder).removeRecursively());
    }

    // A name typed with "~" in the real save dialog is a name under the user's home folder.
    void typedHomeNameSavesThere_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("underHome");
        QTest::newRow("in the home folder") << u"~/typed.html"_s << u"typed.html"_s;
        QTest::newRow("in a folder of it") << u"~/pages/typed.html"_s << u"pages/typed.html"_s;
    }

    void typedHomeNameSavesThere()
    {
        QFETCH(QString, typed);
        QFETCH(QString, underHome);
        const QString path = QDir(m_home).filePath(underHome);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QSignalSpy loaded(m_view, &BrowserView::loadFinished);
        m_window->services().setTextProperty("百度", Property::Address,
                                             "http://127.0.0.1:" + QByteArray::number(m_server.port()) + "/page.html");
        QVERIFY(loaded.wait(kLoadTimeout));

        WebProfile::setSaveLocationPrompt({});
        QString answeredWith; // what the dialog made of the typed name
        ModalDialogWatch<QFileDialog> answer;
        answer.start([&](QFileDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            if (!name) {
                dialog->reject(); // no name field to type into: the name below stays empty
                return;
            }
            name->setText(typed);
            answeredWith = dialog->selectedFiles().value(0);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        m_window->menuItem("文件", "保存当前页")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!answeredWith.isEmpty(), kLoadTimeout);
        useChoice();
        QCOMPARE(answeredWith, path);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= kPageBody.size() / 2, kLoadTimeout);
        QTest::qWait(500);
        if (QMessageBox *box = shownMessage()) {
            const QString text = box->text();
            box->accept();
            QFAIL(qPrintable(text));
        }
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("saved words saved words"));
        QVERIFY(QFile::remove(path));
    }

private:
    // Loads a page that is one link to `address`, and clicks it as the user would.
    void clickLinkTo(const QByteArray &address)
    {
        // A page of its own each time: a download the last link started may still end a load.
        const QByteArray link = "/link" + QByteArray::number(++m_links) + ".html";
        m_server.setResponse(link,
                             {200, "text/html; charset=utf-8",
                              "<body style=\"margin: 0\"><a href=\"" + address
                                  + "\" style=\"display: block; width: 100vw; height: 100vh\">file</a></body>"});
        QSignalSpy loaded(m_view, &BrowserView::loadFinished);
        m_window->services().setTextProperty("百度", Property::Address,
                                             "http://127.0.0.1:" + QByteArray::number(m_server.port()) + link);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->url().path().toUtf8() == link && !loaded.isEmpty()
                                     && loaded.constLast().constFirst().toBool(),
                                 kLoadTimeout);
        QTRY_VERIFY(m_view->focusProxy() && m_view->focusProxy()->isVisible());
        // The page takes the click once it has laid the link out: asked until it says so (an answer
        // may come after this returns).
        const auto laidOut = std::make_shared<bool>(false);
        const auto askLaidOut = [this, laidOut] {
            m_view->page()->runJavaScript(
                u"document.elementFromPoint(10, 10) instanceof HTMLAnchorElement"_s,
                [laidOut](const QVariant &result) { *laidOut = *laidOut || result.toBool(); });
            return *laidOut;
        };
        QTRY_VERIFY(askLaidOut());
        QTest::mouseClick(m_view->focusProxy(), Qt::LeftButton, Qt::NoModifier, m_view->focusProxy()->rect().center());
    }

    // Saves go where m_choice says; a choice that is a folder takes the suggested name.
    void useChoice()
    {
        WebProfile::setSaveLocationPrompt([this](const QString &suggested, bool) {
            m_suggested = suggested;
            return m_choice.endsWith(u'/') ? m_choice + QFileInfo(suggested).fileName() : m_choice;
        });
    }

    Application &m_application;
    ReservedPort &m_port;
    const QString m_home;
    RecordingHttpServer m_server;
    QTemporaryDir m_folder;
    FormWindow *m_window = nullptr;
    BrowserView *m_view = nullptr;
    QString m_choice;
    QString m_suggested; // the path the last save suggested
    int m_links = 0;
};

int main(int argc, char **argv)
{
    const OwnHome home;
    ReservedPort port;
    mapEveryHostOnto(port);
    Application application(argc, argv);
    SaveFailuresTest test(application, port, home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savefailures.moc"
