// The program keeps nothing between runs: a run that searched, loaded an https page and pages that
// ask the engine to keep something (a database, a cache, a service worker, a storage estimate),
// then ended with 退出, leaves nothing under the user's home folder but the desktop's certificate
// database (~/.pki/nssdb), and the web profile is off the record. The https server's certificate
// is signed by a test authority that only that database trusts: the engine reads the database. A
// page saved with the real save dialog goes where the user chose and nowhere else: the dialog
// starts in a folder that exists, keeps no history and no download folder is made.

#include "app/application.h"
#include "platform/forms/formwindow.h"

#include "browserviews.h"
#include "modaldialogwatch.h"
#include "recordinghttpserver.h"
#include "startedprogram.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

namespace {

using namespace Qt::StringLiterals;

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A certificate authority made for the run, trusted by the desktop's certificate database in
// `home` (~/.pki/nssdb, made with NSS's certutil), and a certificate for 127.0.0.1 that it signed.
bool makeTrustedCertificate(const QString &folder, const QString &home)
{
    const QDir in(folder);
    const QString authority = in.filePath(u"authority.pem"_s);
    const QString authorityKey = in.filePath(u"authority-key.pem"_s);
    const QString request = in.filePath(u"request.pem"_s);
    const QString extensions = in.filePath(u"extensions.cnf"_s);
    QFile extensionsFile(extensions);
    if (!extensionsFile.open(QIODevice::WriteOnly)
        || extensionsFile.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n") <= 0)
        return false;
    extensionsFile.close();
    const QString database = QDir(home).filePath(u".pki/nssdb"_s);
    return run(u"openssl"_s,
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=Tarnivo test authority",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                "-keyout", authorityKey, "-out", authority})
        && run(u"openssl"_s,
               {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", in.filePath(u"key.pem"_s),
                "-out", request})
        && run(u"openssl"_s,
               {"x509", "-req", "-in", request, "-CA", authority, "-CAkey", authorityKey, "-CAcreateserial", "-days",
                "1", "-extfile", extensions, "-out", in.filePath(u"certificate.pem"_s)})
        && QDir().mkpath(database) && run(u"certutil"_s, {"-N", "-d", "sql:" + database, "--empty-password"})
        && run(u"certutil"_s,
               {"-A", "-d", "sql:" + database, "-n", "Tarnivo test authority", "-t", "C,,", "-i", authority});
}

// An https server on 127.0.0.1 with the certificate made above: each path its own answer.
class TlsPageServer final : public QObject
{
public:
    bool start(const QString &folder)
    {
        QFile keyFile(QDir(folder).filePath(u"key.pem"_s));
        if (!keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(
            QSslCertificate::fromPath(QDir(folder).filePath(u"certificate.pem"_s)).value(0));
        configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        if (configuration.localCertificate().isNull() || configuration.privateKey().isNull())
            return false;
        m_server.setSslConfiguration(configuration);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
                serve(socket);
        });
        return m_server.listen(QHostAddress::LocalHost);
    }

    void setResponse(const QByteArray &path, const QByteArray &contentType, const QByteArray &body)
    {
        m_responses.insert(path, {contentType, body});
    }
    QByteArray address(const QByteArray &path) const
    {
        return "https://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + path;
    }
    int served() const { return m_served; }

private:
    void serve(QSslSocket *socket)
    {
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] {
            m_requests[socket] += socket->readAll();
            const QByteArray request = m_requests[socket];
            if (!request.contains("\r\n\r\n"))
                return;
            m_requests.remove(socket);
            ++m_served;
            const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
            const auto response = m_responses.value(path, {"text/plain", "nothing here"});
            socket->write((m_responses.contains(path) ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found")
                          + QByteArray("\r\nContent-Type: ") + response.first
                          + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(response.second.size())
                          + "\r\n\r\n" + response.second);
            socket->disconnectFromHost();
        });
    }

    QSslServer m_server;
    QHash<QSslSocket *, QByteArray> m_requests;
    QHash<QByteArray, std::pair<QByteArray, QByteArray>> m_responses;
    int m_served = 0;
};

// Asks the engine to keep something for the page: what each call did goes into the title once
// every one has settled ("f" fulfilled, "r" rejected), in this order.
const QByteArray kStoringPage = "<title>storing</title><script>"
                                "const calls = [() => new Promise((ok, no) => { const r = indexedDB.open('d');"
                                " r.onsuccess = ok; r.onerror = no; })];"
                                "if (location.protocol == 'https:') calls.push("
                                " () => caches.open('c').then(c => c.put('/kept', new Response('kept'))),"
                                " () => navigator.serviceWorker.register('/worker.js'),"
                                " () => navigator.storage.estimate());"
                                "Promise.allSettled(calls.map(call => (async () => call())())).then(r =>"
                                " { document.title = 'stored ' + r.map(o => o.status[0]).join(''); });"
                                "</script>";

// Whether `path` is the desktop's certificate database under `home`, or in it.
bool inCertificateDatabase(const QString &path, const QString &home)
{
    const QString pki = QDir(home).filePath(u".pki"_s);
    const QString database = QDir(home).filePath(u".pki/nssdb"_s);
    return path == pki || path == database || path.startsWith(database + u'/');
}

} // namespace

class PrivacyTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchingWritesNothingUnderHome()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toLocal8Bit());
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qunsetenv(variable);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", R"(--host-resolver-rules="MAP * 127.0.0.1:9, EXCLUDE 127.0.0.1")");
        // The https server's authority is trusted only by the certificate database in HOME.
        QTemporaryDir certificates;
        QVERIFY(certificates.isValid());
        QVERIFY2(makeTrustedCertificate(certificates.path(), home.path()), "no certificate made");

        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString chosen = QDir(elsewhere.path()).filePath(QStringLiteral("saved.html"));
        QString dialogFolder;
        QString dialogName;
        QString answeredWith; // what the dialog was left holding when it was accepted
        QString storagePath;  // where the engine kept what pages stored
        {
            tarnivo::testing::StartedProgram program;
            tarnivo::Application &application = program.application();
            QVERIFY(application.profile()->isOffTheRecord());
            QCOMPARE(application.profile()->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
            storagePath = application.profile()->persistentStoragePath();
            tarnivo::FormWindow &window = program.window();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            // Past the completion tick, so search current tab runs from its button too.
            QTRY_VERIFY_WITH_TIMEOUT(window.control("按钮2")->isEnabled(), 10000);
            QTest::mouseClick(window.control("按钮2"), Qt::LeftButton);

            TlsPageServer secure;
            QVERIFY2(secure.start(certificates.path()), "no TLS server");
            secure.setResponse("/secure", "text/html",
                               "<html><head><title>secure</title></head><body>over https</body></html>");
            secure.setResponse("/stored", "text/html", kStoringPage);
            secure.setResponse("/worker.js", "text/javascript", "self.addEventListener('fetch', () => {});");
            // A page of a local server, saved through the real dialog.
            tarnivo::testing::RecordingHttpServer server;
            QVERIFY(server.listen());
            server.setResponse("/kept",
                               {200, "text/html; charset=utf-8",
                                "<html><head><title>kept</title></head><body>kept-page-marker</body></html>"});
            server.setResponse("/stored", {200, "text/html; charset=utf-8", kStoringPage});
            auto *view = tarnivo::testing::browserView(window.control("百度"));
            // The engine reads the desktop's certificate database: the test authority is trusted.
            view->setAddress(secure.address("/secure"));
            QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("secure"), 15000);
            QVERIFY(secure.served() > 0);
            // Every call the engine could keep something for, on https and on plain http.
            view->setAddress(secure.address("/stored"));
            QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("stored ffff"), 15000);
            view->setAddress("http://127.0.0.1:" + QByteArray::number(server.port()) + "/stored");
            QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("stored f"), 15000);
            view->setAddress("http://127.0.0.1:" + QByteArray::number(server.port()) + "/kept");
            QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("kept"), 15000);
            window.services().setIntProperty("选择夹1", tarnivo::Property::CurrentTab, 0);
            tarnivo::testing::ModalDialogWatch<QFileDialog> answer;
            answer.start([&](QFileDialog *dialog) {
                dialogFolder = dialog->directory().absolutePath();
                dialogName = dialog->selectedFiles().value(0);
                // Typed into the name field, as a user would: selectFile() leaves the name as it
                // is while that field has the focus, which the dialog may have given it by now.
                dialog->setDirectory(QFileInfo(chosen).absolutePath());
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(QFileInfo(chosen).fileName());
                answeredWith = dialog->selectedFiles().value(0);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            window.menuItem("文件", "保存当前页")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!answeredWith.isEmpty(), 15000);
            QCOMPARE(answeredWith, chosen);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(chosen).size() > 0, 15000);
            QTimer::singleShot(500, &window, [&window] { window.menuItem("文件", "退出")->trigger(); });
            QCOMPARE(application.run(), 0);
        }
        // The dialog started in HOME (it has no download folder), with an absolute name there.
        QCOMPARE(dialogFolder, QDir(home.path()).absolutePath());
        QCOMPARE(dialogName, QDir(home.path()).filePath(QStringLiteral("kept.html")));
        QFile saved(chosen);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("kept-page-marker"));
        QStringList written;
        QDirIterator files(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!inCertificateDatabase(file, home.path()))
                written << file;
        }
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char('\n'))));
        // What pages stored went with the run.
        QVERIFY2(storagePath.isEmpty() || !QFileInfo::exists(storagePath), qPrintable(storagePath));
    }
};

QTEST_APPLESS_MAIN(PrivacyTest)
#include "tst_privacy.moc"
