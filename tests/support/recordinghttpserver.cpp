/*
 * Collects the bytes of loopback connections in a buffer per socket, cuts complete requests out of
 * it, records them, and answers with a configured response, a generated page or a fault. Control
 * runs from onNewConnection to onReadyRead, which parses with parseHead, asks faultFor what to do
 * and gets the bytes from responseTo. A huge body is fed by the bytesWritten signal through
 * continueHugeBody, so it needs a running event loop. State kept by socket lives until the
 * disconnected handler clears it. A port needed early comes from ReservedPort, which listen()
 * later empties.
 */
#include "recordinghttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnivo::testing {

namespace {

// Search addresses with long queries make long request lines; anything past these is refused.
constexpr qsizetype kMaxHeaderBytes = 8 * 1024 * 1024;
// Compared with the declared Content-Length, so a longer body is refused with 400 before the
// server waits for it.
constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;
// A huge body is queued a piece at a time as the client reads it, never all in memory.
constexpr qint64 kHugeBodyPiece = 1024 * 1024;
// Opens an HTML comment that kHugeBodyEnd closes; the spaces sent between them are therefore
// comment text, and the page is complete only with its last bytes.
constexpr QByteArrayView kHugeBodyStart =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>huge</title></head><body><!--";
constexpr QByteArrayView kHugeBodyEnd = "--></body></html>\n";

// A status without a phrase here still gets a complete status line: 418 goes out as "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 407: return "Proxy Authentication Required";
    case 404: return "Not Found";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

// Works byte by byte, so multi-byte UTF-8 sequences pass unchanged. The default page needs it
// because it shows the host and target as the client sent them.
QByteArray htmlEscaped(QByteArrayView text)
{
    QByteArray escaped;
    for (char character : text) {
        switch (character) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += character;
        }
    }
    return escaped;
}

// True for a non-empty HTTP token: visible ASCII without separators. parseHead holds methods and
// header names to it, so "Host : x" fails on the space before the colon.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= 0x20 || byte >= 0x7f || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(character))
            return false;
    }
    return true;
}

// Parses the request line and the header lines of one request (the head without its closing
// empty line); the body is read by the caller.
RecordedRequest parseHead(QByteArrayView head)
{
    RecordedRequest request;
    bool wellFormed = true;
    bool firstLine = true;
    while (true) {
        const qsizetype end = head.indexOf(QByteArrayView("\r\n"));
        const QByteArray line = (end < 0 ? head : head.first(end)).toByteArray();
        // Lines are split at CRLF only, so a lone CR or LF is still inside the line here and marks
        // the request malformed.
        if (line.contains('\n') || line.contains('\r'))
            wellFormed = false;
        if (firstLine) {
            firstLine = false;
            // Consecutive spaces give empty parts, so "GET  / HTTP/1.1" with two spaces has four
            // parts and counts as malformed.
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3) {
                request.method = parts[0];
                request.target = parts[1];
                request.version = parts[2];
            } else {
                wellFormed = false;
                // The whole line is kept as the target, so the record still shows what arrived
                // when it cannot be divided.
                request.target = line;
            }
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0 && isToken(QByteArrayView(line).first(colon))) {
            // Only the first colon divides: "Host: a:80" gives the name "Host" and the value
            // "a:80". Repeated names stay separate entries in the order of arrival.
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        } else {
            wellFormed = false;
        }
        if (end < 0)
            break;
        head = head.sliced(end + 2);
    }
    request.wellFormed = wellFormed && isToken(request.method) && !request.target.isEmpty()
        && (request.version == "HTTP/1.1" || request.version == "HTTP/1.0");
    return request;
}

} // namespace

// Leaves the object invalid, with port 0, if a system call fails; the members are set only after
// all of them succeed.
ReservedPort::ReservedPort()
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below then writes the chosen port back into the
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(descriptor, SOMAXCONN) != 0
        || ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(descriptor);
        return;
    }
    m_descriptor = descriptor;
    m_port = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// Giving the descriptor up makes isValid() false and keeps the destructor from closing a socket
// that now belongs to the caller. port() keeps its value.
qintptr ReservedPort::takeDescriptor()
{
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

QByteArray hostResolverRulesFlags(quint16 port)
{
    return "--host-resolver-rules=\"MAP * 127.0.0.1:" + QByteArray::number(port) + '"';
}

// The first match in order of arrival wins. An empty value looks the same as a missing header, so
// onReadyRead treats an empty Content-Length as none.
QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray RecordedRequest::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

// Only the first "?" divides: for "/a?b=1?c" path() gives "/a" and this gives "b=1?c".
QByteArray RecordedRequest::query() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

QByteArray RecordedRequest::requestLine() const
{
    return method + ' ' + target + ' ' + version;
}

RecordingHttpServer::RecordingHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingHttpServer::onNewConnection);
}

// m_server is the first member and so is destroyed last. A socket still open then can emit
// disconnected, whose handler would reach into hashes that are already gone.
RecordingHttpServer::~RecordingHttpServer()
{
    // The connections are children of m_server and go with it, after the members they report to.
    for (QObject *connection : m_server.children())
        connection->disconnect(this);
}

bool RecordingHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool RecordingHttpServer::listen(ReservedPort &reserved)
{
    if (!reserved.isValid())
        return false;
    // From here the reserved object is empty whatever happens: on success m_server owns the
    // descriptor, on failure it is closed below.
    const qintptr descriptor = reserved.takeDescriptor();
    if (m_server.setSocketDescriptor(descriptor))
        return true;
    ::close(int(descriptor));
    return false;
}

void RecordingHttpServer::setResponse(const QByteArray &path, const HttpResponse &response)
{
    m_responses.insert(path, response);
}

void RecordingHttpServer::setFault(const QByteArray &path, Fault fault)
{
    m_faults.insert(path, fault);
}

// The order is: a fault set for the path, then none if the path has a response, then the general
// fault. A path set to Fault::None is thus answered even while the general fault is NeverAnswer.
// Credentials alone do not exempt a path.
Fault RecordingHttpServer::faultFor(const RecordedRequest &request) const
{
    if (auto found = m_faults.constFind(request.path()); found != m_faults.cend())
        return found.value();
    return m_responses.contains(request.path()) ? Fault::None : m_fault;
}

void RecordingHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The entry marks the connection as live: onReadyRead ignores a socket without one.
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { continueHugeBody(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // Must come before the socket is deleted, because the count of sent bytes asks the
            // socket what still waits.
            endHugeBody(socket);
            m_silenced.removeOne(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected may not be announced again, so they
        // are read now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

// Runs on each arrival of data, which may hold part of a request or several. What is incomplete
// stays in the buffer and is parsed again from its start on the next call.
void RecordingHttpServer::onReadyRead(QTcpSocket *socket)
{
    auto found = m_buffers.find(socket);
    if (found == m_buffers.end())
        return;
    QByteArray &buffer = found.value();
    buffer += socket->readAll();
    if (m_silenced.contains(socket) || m_hugeBodies.contains(socket)) {
        buffer.clear(); // whatever comes after a fault goes unread
        return;
    }

    // Answer every complete request in the buffer, in order: pipelined requests get their
    // responses in the order they came.
    QList<RecordedRequest> answered;
    bool closing = false;
    Fault fault = Fault::None;
    while (!closing && fault == Fault::None) {
        while (buffer.startsWith("\r\n")) // stray line breaks between requests
            buffer.remove(0, 2);
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > kMaxHeaderBytes) {
                socket->write("HTTP/1.1 431 " + reasonPhrase(431)
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                closing = true;
            }
            break;
        }
        // parseHead copies what it keeps, so the record stays valid when the buffer is changed
        // below.
        RecordedRequest request = parseHead(QByteArrayView(buffer).first(headEnd));
        const qsizetype bodyStart = headEnd + 4;
        // 0 means accepted; otherwise this is the status to refuse with. The first reason found
        // stands, since the later checks run only while it is 0.
        int refusal = request.wellFormed ? 0 : 400;
        qsizetype bodyLength = 0;
        if (!refusal && !request.header("Transfer-Encoding").isEmpty())
            refusal = 501; // requests with chunked bodies are not needed here
        if (!refusal && !request.header("Content-Length").isEmpty()) {
            bool isNumber = false;
            bodyLength = request.header("Content-Length").toLongLong(&isNumber);
            if (!isNumber || bodyLength < 0 || bodyLength > kMaxBodyBytes)
                refusal = 400;
        }
        if (refusal) {
            // With a refused head the end of its body is not known, so no later request could be
            // located and the connection has to close. The request is still recorded, with an
            // empty body, and neither faults nor configured responses apply to it.
            buffer.clear();
            socket->write("HTTP/1.1 " + QByteArray::number(refusal) + ' ' + reasonPhrase(refusal)
                          + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            m_requests.append(request);
            answered.append(request);
            closing = true;
            break;
        }
        // With headEnd 100 the body starts at 104; a Content-Length of 20 then needs 124 bytes. At
        // 110 the loop stops and leaves the buffer as it is, at 124 the request is taken and
        // removed.
        if (buffer.size() < bodyStart + bodyLength)
            break; // the body is still on its way
        request.body = buffer.mid(bodyStart, bodyLength);
        buffer.remove(0, bodyStart + bodyLength);

        const QByteArray connection = request.header("Connection").toLower();
        // HTTP/1.1 connections persist unless the client says close, HTTP/1.0 ones end unless it
        // asks for keep-alive.
        const bool keepAlive = request.version == "HTTP/1.1" ? !connection.contains("close")
                                                             : connection.contains("keep-alive");
        fault = faultFor(request);
        if (fault == Fault::None)
            socket->write(responseTo(request, keepAlive));
        // Recorded whether or not a fault struck. The fault also ends the loop, so requests
        // pipelined behind it are not looked at.
        m_requests.append(request);
        answered.append(request);
        closing = !keepAlive;
    }
    switch (fault) {
    case Fault::None:
        socket->flush();
        if (closing)
            socket->disconnectFromHost(); // after what was written has gone out
        break;
    case Fault::NeverAnswer:
        buffer.clear();
        // From now on onReadyRead discards what this socket brings, while the connection itself
        // stays open.
        m_silenced.append(socket);
        break;
    case Fault::Reset: {
        // Closing with a zero linger time sends RST instead of FIN.
        const linger hardClose{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
        socket->abort(); // may take the socket's buffer with it: nothing of it is used below
        break;
    }
    case Fault::HugeBody:
        buffer.clear();
        startHugeBody(socket);
        break;
    case Fault::CutShort: {
        buffer.clear();
        m_silenced.append(socket);
        // The last answered request is the one that met the fault, because the loop ended right
        // after appending it.
        const QByteArray whole = responseTo(answered.constLast(), false);
        const qsizetype bodyStart = whole.indexOf("\r\n\r\n") + 4;
        // Content-Length still names the full size, so the client can tell that bytes are missing.
        // With a head of 150 bytes and a body of 101, the first 150 + 50 bytes go out.
        socket->write(whole.left(bodyStart + (whole.size() - bodyStart) / 2));
        socket->flush();
        // Once the half has gone out (the client has read it), the connection breaks off.
        QTimer::singleShot(300, socket, [socket] {
            // The socket is the timer's context object, so this does not run if the socket is
            // deleted within the 300 ms.
            const linger hardClose{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
            socket->abort();
        });
        break;
    }
    }
    // Signalled last, when the requests are recorded and the buffer is no longer used. The loop
    // runs over a local list, so a slot may call clearRequests().
    for (const RecordedRequest &request : answered)
        Q_EMIT requestReceived(request);
}

void RecordingHttpServer::startHugeBody(QTcpSocket *socket)
{
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(m_hugeBodySize) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    socket->write(head);
    // The entry must exist before continueHugeBody, which does nothing for a socket without one.
    m_hugeBodies.insert(socket, {m_hugeBodySize, 0});
    continueHugeBody(socket);
}

// Runs once at the start and again on each bytesWritten signal, which ordinary answers raise too;
// those have no entry and return at once.
void RecordingHttpServer::continueHugeBody(QTcpSocket *socket)
{
    auto body = m_hugeBodies.find(socket);
    if (body == m_hugeBodies.end())
        return;
    static const QByteArray filler(kHugeBodyPiece, ' ');
    // Tops up while less than 2 MiB waits, so under 3 MiB is pending at a time. A body of 2.5 MiB
    // goes out as pieces of 1, 1 and 0.5 MiB.
    while (body->left > 0 && socket->bytesToWrite() < 2 * kHugeBodyPiece) {
        QByteArray piece = filler.left(qMin(body->left, kHugeBodyPiece));
        // Start and end overwrite as many spaces as they are long, which keeps the total equal to
        // the announced Content-Length. A body of a single piece gets both.
        if (body->queued == 0)
            piece.replace(0, kHugeBodyStart.size(), kHugeBodyStart.toByteArray());
        if (body->left <= kHugeBodyPiece)
            piece.replace(piece.size() - kHugeBodyEnd.size(), kHugeBodyEnd.size(), kHugeBodyEnd.toByteArray());
        socket->write(piece);
        body->left -= piece.size();
        body->queued += piece.size();
    }
    if (body->left == 0 && socket->bytesToWrite() == 0) {
        // Dropping the entry before disconnecting lets the disconnected handler's own endHugeBody
        // find nothing, so the bytes are counted once.
        endHugeBody(socket);
        socket->disconnectFromHost();
    }
}

// Moves the connection's count into the finished total, also when the client leaves early. A
// second call for the same socket has no effect.
void RecordingHttpServer::endHugeBody(QTcpSocket *socket)
{
    auto body = m_hugeBodies.find(socket);
    if (body == m_hugeBodies.end())
        return;
    m_hugeBodyBytesSentDone += bodyBytesSent(socket, *body);
    m_hugeBodies.erase(body);
}

// With 2,097,152 bytes queued and 500,000 waiting, 1,597,152 have gone. While part of the head
// still waits, more is pending than body was queued, and qMin keeps the result at 0.
qint64 RecordingHttpServer::bodyBytesSent(const QTcpSocket *socket, const HugeBody &body)
{
    // What still waits to go out is the end of what was queued: the head went first.
    return body.queued - qMin(body.queued, socket->bytesToWrite());
}

qint64 RecordingHttpServer::hugeBodyBytesSent() const
{
    qint64 sent = m_hugeBodyBytesSentDone;
    for (auto body = m_hugeBodies.cbegin(); body != m_hugeBodies.cend(); ++body)
        sent += bodyBytesSent(body.key(), body.value());
    return sent;
}

void RecordingHttpServer::setCredentials(const QByteArray &path, const QByteArray &nameAndPassword,
                                         const QByteArray &realm, const QByteArray &refusal)
{
    // Stores the complete header value to expect: "a:b" becomes "Basic YTpi". responseTo compares
    // it exactly, including the case of "Basic".
    m_credentials.insert(path, {"Basic " + nameAndPassword.toBase64(), realm, refusal});
}

void RecordingHttpServer::setProxyCredentials(const QByteArray &nameAndPassword, const QByteArray &realm)
{
    // An empty expected value is what switches the proxy check off in responseTo.
    m_proxyCredentials = {nameAndPassword.isEmpty() ? QByteArray() : "Basic " + nameAndPassword.toBase64(), realm,
                          "proxy refused"};
}

// The first that applies decides: missing proxy credentials (407), missing credentials for the
// path (401), the configured response, the default page. A configured response is therefore held
// back until the credentials match.
QByteArray RecordingHttpServer::responseTo(const RecordedRequest &request, bool keepAlive) const
{
    HttpResponse response;
    const auto credentials = m_credentials.constFind(request.path());
    if (!m_proxyCredentials.expected.isEmpty()
        && request.header("Proxy-Authorization") != m_proxyCredentials.expected) {
        response = {407,
                    "text/html; charset=utf-8",
                    m_proxyCredentials.refusal,
                    {{"Proxy-Authenticate", "Basic realm=\"" + m_proxyCredentials.realm + '"'}}};
    } else if (credentials != m_credentials.cend() && request.header("Authorization") != credentials->expected) {
        response = {401,
                    "text/html; charset=utf-8",
                    credentials->refusal,
                    {{"WWW-Authenticate", "Basic realm=\"" + credentials->realm + '"'}}};
    } else if (auto configured = m_responses.constFind(request.path()); configured != m_responses.cend()) {
        response = configured.value();
    } else {
        // The target is cut to 200 bytes before escaping, so the cut cannot split an entity such
        // as "&amp;".
        const QByteArray shown = htmlEscaped(request.host() + ' ' + request.target.left(200));
        response.headers = m_defaultHeaders;
        response.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + shown
            + "</title></head><body><p>" + shown + "</p></body></html>\n";
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Every search must reach the wire again, also one for an address loaded before.
    head += "Cache-Control: no-store\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    // A HEAD answer keeps the Content-Length of the body it leaves out, as HTTP allows.
    return request.method == "HEAD" ? head : head + response.body;
}

} // namespace tarnivo::testing
