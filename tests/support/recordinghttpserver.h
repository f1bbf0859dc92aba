#pragma once
// A recording HTTP/1.1 server on 127.0.0.1 for the wire tests: it writes down every request
// exactly as it arrived and answers each path with a configured response, by default a small
// HTML page that names the host and target it answers. For the fault tests it can instead never
// answer, reset the connection, or send a huge body.
//
// Qt WebEngine reads its Chromium flags once, when the application object is made, so a test
// that maps every host onto this server needs its port before that: it reserves the port first
// (ReservedPort, no Qt object involved), puts hostResolverRulesFlags(port) into
// QTWEBENGINE_CHROMIUM_FLAGS, makes the application, and only then lets the server take the
// reserved port over.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <utility>

class QTcpSocket;

namespace tarnivo::testing {

// A socket bound to 127.0.0.1 on a port of the system's choice and already listening, so that
// connections made before the server takes it over wait in its backlog.
class ReservedPort final
{
public:
    ReservedPort();
    ~ReservedPort();

    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    bool isValid() const { return m_descriptor >= 0; }
    quint16 port() const { return m_port; }
    // Hands the socket over; the caller closes it from then on.
    qintptr takeDescriptor();

private:
    int m_descriptor = -1;
    quint16 m_port = 0;
};

// --host-resolver-rules="MAP * 127.0.0.1:PORT": every host name resolves to the server. Qt
// WebEngine splits QTWEBENGINE_CHROMIUM_FLAGS like a shell command line, so the quotes keep the
// rule one argument.
QByteArray hostResolverRulesFlags(quint16 port);

struct RecordedRequest {
    QByteArray method;
    QByteArray target;                                // path and query, byte for byte as received
    QByteArray version;                               // "HTTP/1.1"
    QList<std::pair<QByteArray, QByteArray>> headers; // names as received, values trimmed
    QByteArray body;
    // The request line is "METHOD SP target SP HTTP/x.y", every header line "name: value".
    bool wellFormed = false;

    QByteArray header(QByteArrayView name) const; // case-insensitive; empty when missing
    QByteArray host() const { return header("Host"); }
    QByteArray path() const;  // the target up to "?"
    QByteArray query() const; // after the first "?"; empty when none
    QByteArray requestLine() const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body{};
    QList<std::pair<QByteArray, QByteArray>> headers{}; // further header lines, as given
};

// What the server does with a request once it has recorded it.
enum class Fault {
    None,        // answers it
    NeverAnswer, // keeps the connection open and writes nothing, ever
    Reset,       // resets the connection (TCP RST) without a byte of answer
    HugeBody,    // answers 200 with an HTML body of hugeBodySize() bytes, then closes
    CutShort,    // sends the head of the answer and half its body, then resets the connection
};

class RecordingHttpServer final : public QObject
{
    Q_OBJECT
public:
    explicit RecordingHttpServer(QObject *parent = nullptr);
    ~RecordingHttpServer() override;

    // Listens on 127.0.0.1 on a port of the system's choice.
    bool listen();
    // Takes over a port reserved beforehand.
    bool listen(ReservedPort &reserved);
    quint16 port() const { return m_server.serverPort(); }

    // The response for every request whose path (the target up to "?") is `path`.
    void setResponse(const QByteArray &path, const HttpResponse &response);

    // Further header lines of the default page, for every path without a response of its own
    // ("Content-Disposition: attachment" makes every such address a download).
    void setDefaultHeaders(const QList<std::pair<QByteArray, QByteArray>> &headers) { m_defaultHeaders = headers; }
    // The fault for every request whose path has no response or fault of its own; None by default.
    void setFault(Fault fault) { m_fault = fault; }
    // The fault for every request whose path is `path`, ahead of any configured response.
    void setFault(const QByteArray &path, Fault fault);
    // Asks for a name and password ("name:password", Basic) on every request whose path is `path`
    // that does not bring them: 401 with the realm, and `refusal` as the page's body.
    void setCredentials(const QByteArray &path, const QByteArray &nameAndPassword, const QByteArray &realm,
                        const QByteArray &refusal);
    // Stands as a proxy that asks every request for them (407) in the same way; empty: asks none.
    void setProxyCredentials(const QByteArray &nameAndPassword, const QByteArray &realm);
    void setHugeBodySize(qint64 bytes) { m_hugeBodySize = bytes; }
    qint64 hugeBodySize() const { return m_hugeBodySize; }
    // Body bytes of huge answers that the system has taken from the server so far, all connections.
    qint64 hugeBodyBytesSent() const;

    const QList<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const tarnivo::testing::RecordedRequest &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    QByteArray responseTo(const RecordedRequest &request, bool keepAlive) const;
    Fault faultFor(const RecordedRequest &request) const;
    struct HugeBody {
        qint64 left = 0;   // bytes still to be queued
        qint64 queued = 0; // body bytes queued
    };
    void startHugeBody(QTcpSocket *socket);
    void continueHugeBody(QTcpSocket *socket);
    void endHugeBody(QTcpSocket *socket);
    static qint64 bodyBytesSent(const QTcpSocket *socket, const HugeBody &body);

    QTcpServer m_server;
    QHash<QByteArray, HttpResponse> m_responses;
    QHash<QByteArray, Fault> m_faults;
    QList<std::pair<QByteArray, QByteArray>> m_defaultHeaders;
    struct Credentials {
        QByteArray expected; // the header's value that passes
        QByteArray realm;
        QByteArray refusal;
    };
    QHash<QByteArray, Credentials> m_credentials;
    Credentials m_proxyCredentials;
    Fault m_fault = Fault::None;
    qint64 m_hugeBodySize = 50 * 1024 * 1024;
    qint64 m_hugeBodyBytesSentDone = 0; // of connections whose huge body has ended
    QHash<const QTcpSocket *, HugeBody> m_hugeBodies;
    QList<QTcpSocket *> m_silenced; // connections that get nothing more, not even a read
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<RecordedRequest> m_requests;
};

} // namespace tarnivo::testing
