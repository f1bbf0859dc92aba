#pragma once
// A recording HTTP/1.1 server on 127.0.0.1 for the wire tests: it writes down every request
// exactly as it arrived and answers each path with a configured response, by default a small
// HTML page that names the host and target it answers.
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
    QByteArray target;   // path and query, byte for byte as received
    QByteArray version;  // "HTTP/1.1"
    QList<std::pair<QByteArray, QByteArray>> headers;  // names as received, values trimmed
    QByteArray body;
    // The request line is "METHOD SP target SP HTTP/x.y", every header line "name: value".
    bool wellFormed = false;

    QByteArray header(QByteArrayView name) const;  // case-insensitive; empty when missing
    QByteArray host() const { return header("Host"); }
    QByteArray path() const;   // the target up to "?"
    QByteArray query() const;  // after the first "?"; empty when none
    QByteArray requestLine() const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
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

    const QList<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const tarnivo::testing::RecordedRequest &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    QByteArray responseTo(const RecordedRequest &request, bool keepAlive) const;

    QTcpServer m_server;
    QHash<QByteArray, HttpResponse> m_responses;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<RecordedRequest> m_requests;
};

} // namespace tarnivo::testing
