#pragma once
// Asks the user for a name and a password when a server (401) or a proxy (407) wants them: a
// dialog that names the host and the realm. Nothing typed counts as cancelled, so that no
// request goes out with empty credentials. A proxy is asked for once: every view behind it
// gets the same answer, until the proxy refuses it.

#include <QDialog>

class QAuthenticator;
class QLineEdit;

namespace tarnivo {

// Who asks: the dialog names a proxy as one.
enum class Asker {
    Server,
    Proxy,
};

class CredentialsDialog final : public QDialog
{
    Q_OBJECT
public:
    CredentialsDialog(QWidget *parent, const QString &host, const QString &realm, Asker asker);

    QString name() const;
    QString password() const;

private:
    QLineEdit *m_name = nullptr;
    QLineEdit *m_password = nullptr;
};

// Fills `authenticator` with what the user typed for the server `host`; leaves it null, which
// cancels, when the user cancelled or typed no name.
bool askForCredentials(QWidget *parent, const QString &host, QAuthenticator *authenticator);

// Answers a proxy's question for one page. `given` is the answer the page last had (0 for none):
// a page that asks again had it refused, and the user is asked anew.
void answerProxy(QWidget *parent, const QString &proxyHost, QAuthenticator *authenticator, quint64 *given);

} // namespace tarnivo
