// Behind a proxy that wants a name and a password: the user is asked once, in one dialog naming the
// proxy and its realm, and then every view of a search loads through it. Nothing goes out with
// empty credentials and the engine does not retry in a burst.

#include "recordinghttpserver.h"
#include "wirefixture.h"

#include "app/application.h"
#include "browserviews.h"
#include "platform/forms/formwindow.h"
#include "platform/web/credentialsdialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

class ProxyCredentialsTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    ProxyCredentialsTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setProxyCredentials("staff:proxy pass", "office proxy");
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, m_port.port()));
        QVERIFY(openOnTheWire());
        connect(&m_dialogWatch, &QTimer::timeout, this, [this] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<CredentialsDialog *>(window);
                if (!dialog || !dialog->isVisible())
                    continue;
                m_questions << dialog->findChild<QLabel *>(u"question"_s)->text();
                dialog->findChild<QLineEdit *>(u"name"_s)->setText(u"staff"_s);
                dialog->findChild<QLineEdit *>(u"password"_s)->setText(u"proxy pass"_s);
                dialog->accept();
            }
        });
        m_dialogWatch.start(20);
    }

    void everyViewWorksOnceAsked()
    {
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        // Each view's page comes through the proxy: its title names the host it asked for, then the
        // address (an error page's names the host alone).
        const QList<BrowserView *> views = browserViews(m_window);
        QCOMPARE(views.size(), 11);
        for (BrowserView *view : views) {
            QTRY_VERIFY2_WITH_TIMEOUT(view->title().startsWith(view->url().host() + u' '),
                                      qPrintable(view->url().toString() + u" shows "_s + view->title()), kLoadTimeout);
        }
        QTest::qWait(kQuietTime);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY2(m_questions.constFirst().contains(u"127.0.0.1"_s)
                     && m_questions.constFirst().contains(u"office proxy"_s),
                 qPrintable(m_questions.constFirst()));
        // Without the credentials only what went out before the answer, a few for each view.
        const QByteArray expected = "Basic " + QByteArray("staff:proxy pass").toBase64();
        int refused = 0;
        for (const RecordedRequest &request : m_server.requests()) {
            const QByteArray given = request.header("Proxy-Authorization");
            QVERIFY2(given.isEmpty() || given == expected, given.constData());
            refused += given.isEmpty() ? 1 : 0;
        }
        QVERIFY2(refused <= 2 * views.size(), qPrintable(QString::number(refused)));
    }

private:
    QTimer m_dialogWatch;
    QStringList m_questions;
};

int main(int argc, char **argv)
{
    ReservedPort port;
    if (!port.isValid())
        qFatal("no port on 127.0.0.1");
    int exitCode = 0;
    {
        Application application(argc, argv);
        ProxyCredentialsTest test(application, port);
        exitCode = QTest::qExec(&test, argc, argv);
    }
    return exitCode;
}

#include "tst_proxycredentials.moc"
