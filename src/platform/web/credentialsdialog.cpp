/*
 * Asks for a name and password in a modal dialog and puts them into the caller's QAuthenticator,
 * for a server or for a proxy. A server's answer goes to the one request that asked and is not
 * kept here. A proxy's answer is kept in memory per proxy host and shared by the pages, with a
 * serial number that tells a page's first request from a repeated one.
 */
#include "platform/web/credentialsdialog.h"

#include <QAuthenticator>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace tarnivo {

CredentialsDialog::CredentialsDialog(QWidget *parent, const QString &host, const QString &realm, Asker asker)
    : QDialog(parent), m_name(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("需要身份验证"));
    setObjectName(QStringLiteral("credentialsDialog"));
    m_name->setObjectName(QStringLiteral("name"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    const QString who = asker == Asker::Proxy ? QStringLiteral("代理服务器 %1").arg(host)
                                              : QStringLiteral("服务器 %1").arg(host);
    QString question = QStringLiteral("%1 要求输入用户名和密码。").arg(who);
    if (!realm.isEmpty())
        question += QStringLiteral("\n领域：%1").arg(realm);
    auto *text = new QLabel(question, this);
    text->setObjectName(QStringLiteral("question"));
    // The realm is text from the other side; with QLabel's automatic format, markup in it would be
    // rendered.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("用户名："), m_name);
    fields->addRow(QStringLiteral("密码："), m_password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

QString CredentialsDialog::name() const
{
    return m_name->text();
}

QString CredentialsDialog::password() const
{
    return m_password->text();
}

bool askForCredentials(QWidget *parent, const QString &host, QAuthenticator *authenticator)
{
    CredentialsDialog dialog(parent, host, authenticator->realm(), Asker::Server);
    // An accepted dialog with an empty name counts as cancelled; an empty password is allowed.
    if (dialog.exec() != QDialog::Accepted || dialog.name().isEmpty()) {
        *authenticator = QAuthenticator();
        return false;
    }
    authenticator->setUser(dialog.name());
    authenticator->setPassword(dialog.password());
    return true;
}

namespace {

struct ProxyAnswer {
    QString user;
    QString password;
    quint64 serial = 0; // 0: none yet, or the user cancelled
    bool asking = false;
    std::vector<QPointer<QEventLoop>> waiting; // pages asked meanwhile, for the same proxy
};

QHash<QString, ProxyAnswer> &proxyAnswers()
{
    static QHash<QString, ProxyAnswer> answers;
    return answers;
}

} // namespace

void answerProxy(QWidget *parent, const QString &proxyHost, QAuthenticator *authenticator, quint64 *given)
{
    // One counter for all proxies, so a serial given for one proxy never equals that of another.
    static quint64 lastSerial = 0;
    ProxyAnswer &answer = proxyAnswers()[proxyHost];
    // Every view asks at once when a search starts: one dialog, the others wait for its answer.
    if (answer.asking) {
        QEventLoop loop;
        answer.waiting.emplace_back(&loop);
        loop.exec();
    } else if (answer.serial == 0 || answer.serial == *given) {
        // Set before the dialog runs: its nested event loop can bring further requests for this
        // proxy into this function.
        answer.asking = true;
        CredentialsDialog dialog(parent, proxyHost, authenticator->realm(), Asker::Proxy);
        // The answer is taken as the dialog closes: pages waiting on it return before this one.
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, proxyHost](int result) {
            // Looked up again, not captured: a request for another proxy may have grown the hash
            // meanwhile, which invalidates references into it.
            ProxyAnswer &done = proxyAnswers()[proxyHost];
            done.asking = false;
            const bool answered = result == QDialog::Accepted && !dialog.name().isEmpty();
            done.user = answered ? dialog.name() : QString();
            done.password = answered ? dialog.password() : QString();
            // Example: the answer gets serial 3, and a page whose `given` is 0 receives it without
            // a dialog. If that page asks again, 3 equals 3 and the user is asked anew; the next
            // answer gets 4, which other pages still at 3 take silently. After a cancel the 0
            // makes the next request ask again.
            done.serial = answered ? ++lastSerial : 0;
            for (const QPointer<QEventLoop> &loop : std::exchange(done.waiting, {}))
                if (loop)
                    loop->quit();
        });
        dialog.exec();
    }
    // Both branches above may have run an event loop, so `answer` may dangle by now.
    const ProxyAnswer &now = proxyAnswers()[proxyHost];
    if (now.serial == 0) {
        *authenticator = QAuthenticator();
        return;
    }
    *given = now.serial;
    authenticator->setUser(now.user);
    authenticator->setPassword(now.password);
}

} // namespace tarnivo
