// Where a save starts and what stands in its way, decided without a window: the first folder that
// exists, made absolute; the reasons a place cannot take a file, in Chinese.

#include "platform/web/savelocation.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Tests whose result depends on what exists on disk build a temporary folder per row; the rest
// share m_root, whose contents stay from row to row. Problems are compared as the exact text the
// user reads, and an empty string means that nothing is wrong.
class SaveLocationTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failure here makes QtTest skip every test function, so none of them runs against a folder
    // that was not created.
    void initTestCase() { QVERIFY(m_root.isValid()); }

    // The candidates are tried in the order downloads, home, current, and the first that is an
    // existing folder wins. In the first row both home/Downloads and home exist, since mkpath
    // makes the parents too, and the download folder is taken.
    void startsInAFolderThatExists_data()
    {
        QTest::addColumn<QStringList>("existing"); // made under the test's folder first
        QTest::addColumn<QString>("downloads");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        QTest::newRow("download folder") << QStringList{u"home/Downloads"_s} << u"home/Downloads"_s << u"home"_s
                                         << u"work"_s << u"home/Downloads"_s;
        QTest::newRow("no download folder")
            << QStringList{u"home"_s} << u"home/Downloads"_s << u"home"_s << u"work"_s << u"home"_s;
        QTest::newRow("no home either") << QStringList{u"work"_s} << u"home/Downloads"_s << u"home"_s << u"work"_s
                                        << u"work"_s;
        // Existing is not enough: a plain file called home is passed over for the next candidate.
        QTest::newRow("home is a file") << QStringList{u"work"_s, u"file:home"_s} << QString() << u"home"_s << u"work"_s
                                        << u"work"_s;
        // home/x is really made, so the path resolves; the answer must still come back cleaned, as
        // home and not home/./x/..
        QTest::newRow("unclean path") << QStringList{u"home/x"_s} << QString() << u"home/./x/.."_s << u"work"_s
                                      << u"home"_s;
    }

    void startsInAFolderThatExists()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, downloads);
        QFETCH(QString, home);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        // A new folder for each row: a home made for one row would otherwise still be there for
        // the row that needs it missing.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir base(root.path());
        for (const QString &entry : existing) {
            if (entry.startsWith(u"file:")) {
                // Drops the five characters of the prefix: "file:home" makes an empty file called
                // home.
                QFile file(base.filePath(entry.mid(5)));
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(base.mkpath(entry));
            }
        }
        // An empty candidate has to stay empty. Joined to the base it would name the base folder
        // itself, which exists and would be chosen.
        const auto under = [&](const QString &path) { return path.isEmpty() ? path : base.filePath(path); };
        const QString folder = tarnivo::saveStartFolder(under(downloads), under(home), under(current));
        QVERIFY(QDir::isAbsolutePath(folder));
        QCOMPARE(folder, QDir::cleanPath(base.filePath(expected)));
    }

    void relativeFoldersComeBackAbsolute()
    {
        // Only home is given, and it is relative, so it resolves against the process's current
        // folder.
        const QString folder = tarnivo::saveStartFolder(QString(), u"."_s, QString());
        QCOMPARE(folder, QDir::currentPath());
    }

    void placeThatCannotTakeTheFile_data()
    {
        QTest::addColumn<QString>("place"); // under the test's folder
        QTest::addColumn<QString>("problem");
        QTest::newRow("fine") << u"ok/page.html"_s << QString();
        QTest::newRow("fine, Chinese name") << u"ok/搜索结果 第一页.html"_s << QString();
        QTest::newRow("overwriting a file") << u"ok/existing.html"_s << QString();
        // The limit is 255 bytes for the last part of the path, the folders not counted: 250
        // letters and the 5 of ".html" just fit, one letter more does not.
        QTest::newRow("255 bytes") << u"ok/"_s + QString(250, u'a') + u".html"_s << QString();
        QTest::newRow("256 bytes") << u"ok/"_s + QString(251, u'a') + u".html"_s << u"文件名太长"_s;
        // Bytes count, not characters: 86 characters of 3 bytes each in UTF-8 make 258.
        QTest::newRow("86 Chinese characters") << u"ok/"_s + QString(86, u'页') << u"文件名太长"_s;
        QTest::newRow("no name") << u"ok/"_s << u"文件名无效"_s;
        QTest::newRow("dot dot") << u"ok/.."_s << u"文件名无效"_s;
        QTest::newRow("missing folder") << u"missing/page.html"_s << u"文件夹不存在"_s;
        // The parent here is ok/existing.html, a file, which gets another message than a parent
        // that does not exist.
        QTest::newRow("folder is a file") << u"ok/existing.html/page.html"_s << u"文件夹无效"_s;
        QTest::newRow("name of a folder") << u"ok/sub"_s << u"已有同名的文件夹"_s;
        QTest::newRow("read-only folder") << u"locked/page.html"_s << u"没有写入权限"_s;
    }

    void placeThatCannotTakeTheFile()
    {
        QFETCH(QString, place);
        QFETCH(QString, problem);
        QDir base(m_root.path());
        // Runs again for each row: mkpath also succeeds when the folder is already there, and
        // opening the file below just truncates it.
        QVERIFY(base.mkpath(u"ok/sub"_s));
        QFile existing(base.filePath(u"ok/existing.html"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        if (place.startsWith(u"locked/")) {
            // Permission bits do not hold root back, so the expected refusal would not come.
            if (geteuid() == 0)
                QSKIP("root writes into any folder whatever its mode; the window test mounts a read-only one");
            QVERIFY(base.mkpath(u"locked"_s));
            // Read and execute without write: the folder can be entered and looked up, but nothing
            // can be created in it.
            QVERIFY(QFile::setPermissions(base.filePath(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner));
        }
        QCOMPARE(tarnivo::saveProblem(base.filePath(place)), problem);
    }

    // A download is written under its name with ".download" added until it is complete: its name
    // has that much less room than a page's.
    void downloadNameLeavesRoomForTheEnginesOwn_data()
    {
        // ".download" takes 9 of the 255 bytes, which leaves 246. 82 characters of 3 bytes are
        // exactly 246 and pass both ways; 83 make 249, fine for a page but 258 with the suffix.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pageProblem");
        QTest::addColumn<QString>("downloadProblem");
        QTest::newRow("246 bytes") << QString(242, u'a') + u".bin"_s << QString() << QString();
        QTest::newRow("247 bytes") << QString(243, u'a') + u".bin"_s << QString() << u"文件名太长"_s;
        QTest::newRow("82 Chinese characters") << QString(82, u'页') << QString() << QString();
        QTest::newRow("83 Chinese characters") << QString(83, u'页') << QString() << u"文件名太长"_s;
        QTest::newRow("256 bytes") << QString(252, u'a') + u".bin"_s << u"文件名太长"_s << u"文件名太长"_s;
    }

    void downloadNameLeavesRoomForTheEnginesOwn()
    {
        QFETCH(QString, name);
        QFETCH(QString, pageProblem);
        QFETCH(QString, downloadProblem);
        // The file is never created; the name alone decides, in a folder that exists and can be
        // written.
        const QString path = QDir(m_root.path()).filePath(name);
        QCOMPARE(tarnivo::saveProblem(path), pageProblem);
        QCOMPARE(tarnivo::saveProblem(path, tarnivo::SavedAs::Download), downloadProblem);
    }

    void reasonsOfTheEngineInChinese_data()
    {
        using Request = QWebEngineDownloadRequest;
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("access denied") << int(Request::FileAccessDenied) << u"没有写入权限"_s;
        QTest::newRow("no space") << int(Request::FileNoSpace) << u"磁盘空间不足"_s;
        QTest::newRow("name too long") << int(Request::FileNameTooLong) << u"文件名太长"_s;
        QTest::newRow("network failed") << int(Request::NetworkFailed) << u"网络连接中断，下载未完成"_s;
        QTest::newRow("server failed") << int(Request::ServerFailed) << u"服务器未能提供完整的内容"_s;
        // A reason without a text of its own still has to give the user something to read.
        QTest::newRow("no reason") << int(Request::NoReason) << u"未知错误"_s;
    }

    void reasonsOfTheEngineInChinese()
    {
        QFETCH(int, reason);
        QFETCH(QString, text);
        QCOMPARE(tarnivo::interruptReasonText(QWebEngineDownloadRequest::DownloadInterruptReason(reason)), text);
    }

    // What a page's title cannot give a file name: the window test has the long titles.
    void pageNameFromItsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fallback"); // the engine's own name
        QTest::addColumn<QString>("name");
        QTest::newRow("title") << u"搜索结果"_s << u"so.mhtml"_s << u"搜索结果.html"_s;
        // Each of the nine forbidden characters and the tab becomes one underscore; none is
        // dropped or merged with its neighbour.
        QTest::newRow("what a name cannot hold")
            << u"a/b\\c:d*e?f\"g<h>i|j\tk"_s << QString() << u"a_b_c_d_e_f_g_h_i_j_k.html"_s;
        QTest::newRow("spaces about it") << u"  猫  "_s << QString() << u"猫.html"_s;
        QTest::newRow("no title") << QString() << u"so.mhtml"_s << u"so.html"_s;
        // A title that begins with a dot is given up for the engine's name, whereas
        // downloadFileName() strips the dot and keeps the rest.
        QTest::newRow("hidden-file title") << u".profile"_s << u"so.mhtml"_s << u"so.html"_s;
        // The override character reverses how the text after it is shown, so "fdp.exe" would read
        // as "exe.pdf". It is replaced, and ".html" is added after the ".exe".
        QTest::newRow("right-to-left override") << u"发票\u202Efdp.exe"_s << QString() << u"发票_fdp.exe.html"_s;
        QTest::newRow("nothing at all") << QString() << QString() << u"page.html"_s;
    }

    void pageNameFromItsTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, fallback);
        QFETCH(QString, name);
        QCOMPARE(tarnivo::pageFileName(title, fallback), name);
    }

    // A download's name as a server or page gives it: it names no folder, no hidden file, shows
    // what it is, and fits the file system, its type kept.
    void downloadNameMadeSafe_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"report.pdf"_s << u"report.pdf"_s;
        QTest::newRow("Chinese") << u"季度报表 第一季.xlsx"_s << u"季度报表 第一季.xlsx"_s;
        // Two steps show here: everything up to the last slash goes, then the leading dot of what
        // is left.
        QTest::newRow("up a folder, hidden") << u"../.bash_profile"_s << u"bash_profile"_s;
        QTest::newRow("up two folders, hidden") << u"../../.bashrc"_s << u"bashrc"_s;
        QTest::newRow("hidden") << u".profile"_s << u"profile"_s;
        QTest::newRow("absolute") << u"/etc/cron.d/job"_s << u"job"_s;
        // A backslash separates folders here, unlike in a page title, where it turns into an
        // underscore.
        QTest::newRow("backslashes") << u"..\\..\\start.bat"_s << u"start.bat"_s;
        QTest::newRow("dots and spaces first") << u" . .. .login"_s << u"login"_s;
        // When stripping leaves nothing, as here and in the next two rows, the name is "download".
        QTest::newRow("only dots") << u"..."_s << u"download"_s;
        QTest::newRow("a folder's end") << u"files/"_s << u"download"_s;
        QTest::newRow("nothing") << QString() << u"download"_s;
        QTest::newRow("right-to-left override") << u"invoice\u202Efdp.sh"_s << u"invoice_fdp.sh"_s;
        QTest::newRow("embedding and isolates")
            << u"a\u202Bb\u2067c\u2069d\u2066e\u2068f.txt"_s << u"a_b_c_d_e_f.txt"_s;
        QTest::newRow("direction marks") << u"a\u200Fb\u200Ec\u061Cd.txt"_s << u"a_b_c_d.txt"_s;
        // Only the escape character itself is replaced; the printable "[31m" after it stays.
        QTest::newRow("control characters") << u"a\u0001b\tc\nd\u001B[31m.txt"_s << u"a_b_c_d_[31m.txt"_s;
        QTest::newRow("delete and C1 controls") << u"a\u007Fb\u0085c\u009Bd.txt"_s << u"a_b_c_d.txt"_s;
        // The length is given because a plain literal would end at the nul: the seven units are a,
        // nul, b and ".txt".
        QTest::newRow("nul") << QStringView(u"a\0b.txt", 7).toString() << u"a_b.txt"_s;
        QTest::newRow("what a name cannot hold") << u"a:b*c?d\"e<f>g|h.txt"_s << u"a_b_c_d_e_f_g_h.txt"_s;
        QTest::newRow("spaces about it") << u"  report.pdf  "_s << u"report.pdf"_s;
        // The web engine writes a download under its name with ".download" added: 246 bytes are left.
        QTest::newRow("246 bytes") << QString(242, u'x') + u".pdf"_s << QString(242, u'x') + u".pdf"_s;
        QTest::newRow("300 letters") << QString(296, u'x') + u".pdf"_s << QString(242, u'x') + u".pdf"_s;
        // The type is kept and the part before it shortened: 246 - 4 leaves 242 bytes, room for 80
        // characters of 3 bytes (240) but not 81 (243).
        QTest::newRow("100 Chinese characters") << QString(100, u'页') + u".pdf"_s << QString(80, u'页') + u".pdf"_s;
        // An emoji is 4 bytes and must not be split: 1 + 60 * 4 + 4 = 245 fits, a 61st would make
        // 249.
        QTest::newRow("emoji at the cut")
            << u"a"_s + u"😀"_s.repeated(70) + u".txt"_s << u"a"_s + u"😀"_s.repeated(60) + u".txt"_s;
        // Letter and accent take 3 bytes together, and 80 pairs with the type make 244. A bare "e"
        // would still fit at 245, so the result shows that the cut falls between whole pairs.
        QTest::newRow("marks on letters")
            << u"e\u0301"_s.repeated(100) + u".txt"_s << u"e\u0301"_s.repeated(80) + u".txt"_s;
        // What follows the dot is too long to be kept as a type, so the name is cut at its end
        // like any other text: 2 + 244 = 246.
        QTest::newRow("long tail after a dot") << u"a."_s + QString(300, u'b') << u"a."_s + QString(244, u'b');
        // The 242 bytes left before the type end in the two spaces, which are then dropped too,
        // leaving 240.
        QTest::newRow("space at the cut") << QString(240, u'x') + u"  yy.pdf"_s << QString(240, u'x') + u".pdf"_s;
    }

    void downloadNameMadeSafe()
    {
        QFETCH(QString, offered);
        QFETCH(QString, name);
        const QString made = tarnivo::downloadFileName(offered);
        QCOMPARE(made, name);
        QVERIFY(QFile::encodeName(made).size() <= 246);
        // Ties the two functions together: whatever name is made must also pass the check for a
        // download.
        QCOMPARE(tarnivo::saveProblem(QDir(m_root.path()).filePath(made), tarnivo::SavedAs::Download), QString());
    }

    // A save the engine calls complete is judged by the file it left, never by the free space.
    void completedSaveJudgedByItsFile_data()
    {
        // A page comes with no size to check against (-1), so its end is examined: the closing tag
        // of the document, in either case, with white space allowed after it. A download is
        // measured by its bytes instead.
        QTest::addColumn<QByteArray>("written");  // empty: no file
        QTest::addColumn<qint64>("bytesWritten"); // what the engine says; -1 for a page
        QTest::addColumn<QString>("problem");
        const QByteArray page = "<!-- saved from url=(0022)http://example.com/ -->\n<!DOCTYPE html><html><head>"
                                "<title>t</title></head><body><p>words</p></body></html>";
        QTest::newRow("page") << page << qint64(-1) << QString();
        QTest::newRow("page, a line after") << page + "\n" << qint64(-1) << QString();
        QTest::newRow("page in capitals") << page.toUpper() << qint64(-1) << QString();
        QTest::newRow("drawing") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><g></g></svg>") << qint64(-1)
                                 << QString();
        // Taking 20 bytes off removes both closing tags, "</p>" and the end of the text, which
        // then stops at "wor".
        QTest::newRow("page cut short") << page.left(page.size() - 20) << qint64(-1) << u"写入文件时出错"_s;
        // Ends in a complete "</p>": a whole tag at the end is not enough, it has to be the one
        // that closes the document.
        QTest::newRow("page cut after a tag")
            << page.left(page.indexOf("</body>")) << qint64(-1) << u"写入文件时出错"_s;
        // A single blank, because an empty array means that no file is written at all.
        QTest::newRow("empty page") << QByteArray(" ") << qint64(-1) << u"写入文件时出错"_s;
        QTest::newRow("no file") << QByteArray() << qint64(-1) << u"文件没有写成"_s;
        QTest::newRow("download") << QByteArray("numbers") << qint64(7) << QString();
        QTest::newRow("download cut short") << QByteArray("numb") << qint64(7) << u"写入文件时出错"_s;
        QTest::newRow("no download") << QByteArray() << qint64(7) << u"文件没有写成"_s;
    }

    void completedSaveJudgedByItsFile()
    {
        QFETCH(QByteArray, written);
        QFETCH(qint64, bytesWritten);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = QDir(folder.path()).filePath(u"saved.html"_s);
        if (!written.isEmpty()) {
            // The file closes at the end of this block, so its bytes are flushed before
            // savedFileProblem() looks at it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(written), written.size());
        }
        QCOMPARE(tarnivo::savedFileProblem(path, bytesWritten), problem);
    }

private:
    // Lives as long as the test object and takes its contents with it when destroyed.
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(SaveLocationTest)
#include "tst_savelocation.moc"
