// The program keeps nothing between runs: a run that searched and loaded an https page (a local
// TLS server with a certificate made for the run) leaves no file under the user's home folder, and
// the web profile is off the record. A page saved with the real save dialog goes where
// the user chose and nowhere else: the dialog starts in a folder that exists, keeps no history
// and no download folder is made.

#include "app/application.h"
#include "app/startup.h"
#include "platform/forms/formwindow.h"

#include "browserviews.h"
#include "recordinghttpserver.h"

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

// An https server on 127.0.0.1, its certificate made for the run by openssl: every request gets
// one small page.
class TlsPageServer final : public QObject
{
public:
    bool start(const QString &folder)
    {
        const QString certificate = QDir(folder).filePath(QStringLiteral("certificate.pem"));
        const QString key = QDir(folder).filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate});
        if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return false;
        QFile keyFile(key);
        if (!keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate::fromPath(certificate).value(0));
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

    quint16 port() const { return m_server.serverPort(); }
    int served() const { return m_served; }

private:
    void serve(QSslSocket *socket)
    {
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] {
            m_requests[socket] += socket->readAll();
            if (!m_requests[socket].contains("\r\n\r\n"))
                return;
            m_requests.remove(socket);
            ++m_served;
            const QByteArray body = "<html><head><title>secure</title></head><body>over https</body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

    QSslServer m_server;
    QHash<QSslSocket *, QByteArray> m_requests;
    int m_served = 0;
};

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
        // The page over https is to load: the run's certificate is signed by nobody the engine trusts.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                R"(--host-resolver-rules="MAP * 127.0.0.1:9, EXCLUDE 127.0.0.1" --ignore-certificate-errors)");

        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString chosen = QDir(elsewhere.path()).filePath(QStringLiteral("saved.html"));
        QString dialogFolder;
        QString dialogName;
        QString answeredWith; // what the dialog was left holding when it was accepted
        {
            int argc = 1;
            char name[] = "tst_privacy";
            char *argv[] = {name, nullptr};
            tarnivo::Application application(argc, argv);
            QVERIFY(application.profile()->isOffTheRecord());
            QCOMPARE(application.profile()->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
            tarnivo::FormWindow &window = tarnivo::startUp(application);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            // Past the completion tick, so search current tab runs from its button too.
            QTRY_VERIFY_WITH_TIMEOUT(window.control("按钮2")->isEnabled(), 10000);
            QTest::mouseClick(window.control("按钮2"), Qt::LeftButton);

            QTemporaryDir certificates;
            QVERIFY(certificates.isValid());
            TlsPageServer secure;
            QVERIFY2(secure.start(certificates.path()), "no TLS server");
            // A page of a local server, saved through the real dialog.
            tarnivo::testing::RecordingHttpServer server;
            QVERIFY(server.listen());
            server.setResponse("/kept",
                               {200, "text/html; charset=utf-8",
                                "<html><head><title>kept</title></head><body>kept-page-marker</body></html>"});
            auto *view = tarnivo::testing::browserView(window.control("百度"));
            // The web engine's certificate store is made, if anywhere, at the first https page.
            view->setAddress("https://127.0.0.1:" + QByteArray::number(secure.port()) + "/secure");
            QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("secure"), 15000);
            QVERIFY(secure.served() > 0);
            view->setAddress("http://127.0.0.1:" + QByteArray::number(server.port()) + "/kept");
            QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("kept"), 15000);
            window.services().setIntProperty("选择夹1", tarnivo::Property::CurrentTab, 0);
            QTimer answer;
            connect(&answer, &QTimer::timeout, this, [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                answer.stop();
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
            answer.start(20);
            window.menuItem("文件", "保存当前页")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!answeredWith.isEmpty(), 15000);
            QCOMPARE(answeredWith, chosen);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(chosen).size() > 0, 15000);
            QTimer::singleShot(500, &window, [&window] { window.close(); });
            QCOMPARE(application.run(), 0);
        }
        // The dialog started in HOME (it has no download folder), with an absolute name there.
        QCOMPARE(dialogFolder, QDir(home.path()).absolutePath());
        QCOMPARE(dialogName, QDir(home.path()).filePath(QStringLiteral("kept.html")));
        QFile saved(chosen);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("kept-page-marker"));
        QStringList written;
        QDirIterator files(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            written << files.next();
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char('\n'))));
    }
};

QTEST_APPLESS_MAIN(PrivacyTest)
#include "tst_privacy.moc"
