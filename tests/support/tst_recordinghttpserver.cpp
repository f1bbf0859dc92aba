// The recording HTTP server, spoken to byte by byte over a plain socket.

#include "recordinghttpserver.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace tarnivo::testing;

namespace {

// One parsed answer. Its lines are held trimmed, so a check such as the one for "Connection:
// close" compares a whole header line, with its case and inner spacing.
struct Response {
    QByteArray statusLine;
    QList<QByteArray> headerLines;
    QByteArray body;
};

// Reads one whole response (head and Content-Length body; only the head for HEAD) from the socket. The server answers on
// this thread, so the wait runs the event loop instead of blocking.
bool readResponse(QTcpSocket &socket, QByteArray &pending, Response &response, bool headOnly = false)
{
    // The bytes already pending are tried before any wait: one read can bring several responses,
    // and what follows the first stays in pending for the next call.
    while (true) {
        const qsizetype headEnd = pending.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            // Splitting at the line feed leaves a carriage return on the lines, which the
            // trimmed() calls below take off.
            const QList<QByteArray> lines = pending.left(headEnd).split('\n');
            // Stays -1 while no Content-Length is found. Such a response never counts as complete,
            // and the call returns false once no more bytes come.
            qsizetype length = -1;
            for (const QByteArray &line : lines) {
                // The name is matched in any case; 15 is the length of "content-length:".
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // An answer to HEAD may state the length of a body that it does not carry, and waiting
            // for that body would run into the timeout.
            if (headOnly)
                length = 0;
            // With headEnd 40 and length 4, the response is complete at 48 bytes: 40 of head, 4
            // for the blank line, 4 of body. Byte 48 and those after it belong to the next
            // response.
            if (length >= 0 && pending.size() >= headEnd + 4 + length) {
                response.statusLine = lines[0].trimmed();
                response.headerLines.clear();
                for (qsizetype index = 1; index < lines.size(); ++index)
                    response.headerLines.append(lines[index].trimmed());
                response.body = pending.mid(headEnd + 4, length);
                pending.remove(0, headEnd + 4 + length);
                return true;
            }
        }
        // The deadline starts again for each wait, so the 5 seconds limit the silence between two
        // arrivals, not the whole response.
        QDeadlineTimer deadline(5000);
        while (socket.bytesAvailable() == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Bytes that came in just as the deadline passed still count.
        if (socket.bytesAvailable() == 0)
            return false;
        pending += socket.readAll();
    }
}

} // namespace

// Each test function, and each data row, gets a fresh server and one connected client. Both live
// on the test's thread, so after a write the test must run the event loop before it can see any
// effect on the server.
class RecordingHttpServerTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server must listen before its port can be read. Blocking in waitForConnected() is fine
    // here, as the system completes the connection for a listening socket before the server's code
    // accepts it.
    void init()
    {
        m_server = std::make_unique<RecordingHttpServer>();
        QVERIFY(m_server->listen());
        QVERIFY(m_server->port() != 0);
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(m_socket->waitForConnected(5000));
        // Bytes left over from an earlier test would be read as the start of this connection's
        // first response.
        m_pending.clear();
    }

    // QtTest calls this after a failed test function too, so no connection is carried into the
    // next one.
    void cleanup()
    {
        m_socket.reset();
        m_server.reset();
    }

    // The rows also vary the spelling of the Host header's name and the space after its colon.
    // Path and query are the target's parts before and after the first "?".
    void recordsRequestAsReceived_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("plain") << QByteArray(
            "GET /s?wd=abc&cl=3 HTTP/1.1\r\nHost: www.baidu.com\r\nAccept: */*\r\n\r\n")
                               << QByteArray("GET") << QByteArray("/s?wd=abc&cl=3") << QByteArray("www.baidu.com")
                               << QByteArray("/s") << QByteArray("wd=abc&cl=3");
        // The escapes must come back byte for byte: decoding would turn "%25" into a bare "%" and
        // lose what the client sent.
        QTest::newRow("escapes kept") << QByteArray(
            "GET /images?q=%D6%D0%CE%C4&btnG=%E6%90%9C%25 HTTP/1.1\r\nhost:images.google.com\r\n\r\n")
                                      << QByteArray("GET") << QByteArray("/images?q=%D6%D0%CE%C4&btnG=%E6%90%9C%25")
                                      << QByteArray("images.google.com") << QByteArray("/images")
                                      << QByteArray("q=%D6%D0%CE%C4&btnG=%E6%90%9C%25");
        QTest::newRow("no query") << QByteArray("HEAD / HTTP/1.1\r\nHOST: www.lumeca.com\r\n\r\n") << QByteArray("HEAD")
                                  << QByteArray("/") << QByteArray("www.lumeca.com") << QByteArray("/") << QByteArray();
        // Content-Length 5 covers exactly "k=v&w". The target has a query as well, so a mix-up of
        // query and body would show.
        QTest::newRow("body") << QByteArray("POST /form?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nk=v&w")
                              << QByteArray("POST") << QByteArray("/form?x=1") << QByteArray("a") << QByteArray("/form")
                              << QByteArray("x=1");
    }

    void recordsRequestAsReceived()
    {
        QFETCH(QByteArray, raw);
        // The spy has to be in place before the event loop runs, or it would miss the signal.
        QSignalSpy received(m_server.get(), &RecordingHttpServer::requestReceived);
        m_socket->write(raw);
        QVERIFY(received.wait(5000));
        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &request = m_server->requests().first();
        QVERIFY(request.wellFormed);
        QTEST(request.method, "method");
        QTEST(request.target, "target");
        QTEST(request.host(), "host");
        QTEST(request.path(), "path");
        QTEST(request.query(), "query");
        QCOMPARE(request.version, QByteArray("HTTP/1.1"));
        // The request line is everything up to the first line break of what was sent.
        QCOMPARE(request.requestLine(), raw.left(raw.indexOf("\r\n")));
        // The signal carries the request itself, so a listener need not look it up in requests().
        QCOMPARE(received.first().first().value<RecordedRequest>().target, request.target);

        Response response;
        QVERIFY(readResponse(*m_socket, m_pending, response, request.method == "HEAD"));
        QCOMPARE(response.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(response.headerLines.contains("Cache-Control: no-store"));
        if (request.method == "HEAD") {
            // A body sent by mistake could arrive later than the head, so the event loop runs a
            // little longer before the check.
            QTest::qWait(100);
            QCOMPARE(m_socket->bytesAvailable(), 0); // no body follows the head
        } else {
            // For the GET rows nothing follows the blank line, and both sides are empty.
            QCOMPARE(request.body, raw.mid(raw.indexOf("\r\n\r\n") + 4));
            // The default page names what it answers, HTML-escaped.
            const QByteArray shown = request.host() + ' ' + QByteArray(request.target).replace("&", "&amp;");
            QVERIFY2(response.body.contains(shown), response.body.constData());
        }
    }

    void configuredResponsePerPath()
    {
        // The response is set for the path alone: the request below adds "?ignored" and still gets
        // the 404. The second path has no response of its own and gets the default page.
        m_server->setResponse("/gg/so1.htm", {404, "text/plain", "gone"});
        m_socket->write("GET /gg/so1.htm?ignored HTTP/1.1\r\nHost: www.lumeca.com\r\n\r\n"
                        "GET /gg/other.htm HTTP/1.1\r\nHost: www.lumeca.com\r\n\r\n");
        Response response;
        QVERIFY(readResponse(*m_socket, m_pending, response));
        QCOMPARE(response.statusLine, QByteArray("HTTP/1.1 404 Not Found"));
        QVERIFY(response.headerLines.contains("Content-Type: text/plain"));
        QCOMPARE(response.body, QByteArray("gone"));
        QVERIFY(readResponse(*m_socket, m_pending, response));
        QCOMPARE(response.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(response.body.contains("/gg/other.htm"));
    }

    void pipelinedRequestsAnsweredInOrder()
    {
        // Three requests in one write, the last one split over two further writes.
        m_socket->write("GET /1 HTTP/1.1\r\nHost: a\r\n\r\nGET /2 HTTP/1.1\r\nHost: b\r\n\r\nGET /3 HT");
        // The third request breaks off inside "HTTP", so only two are complete.
        QTRY_COMPARE(m_server->requests().size(), 2);
        m_socket->write("TP/1.1\r\nHost: c\r\n");
        QTest::qWait(50);
        // The Host line has arrived but the blank line that ends the head has not, so the request
        // must not be recorded yet.
        QCOMPARE(m_server->requests().size(), 2);
        m_socket->write("\r\n");
        QTRY_COMPARE(m_server->requests().size(), 3);
        // Each default page shows host and target, so the texts prove the order of the answers as
        // well as their number.
        for (const char *expected : {"a /1", "b /2", "c /3"}) {
            Response response;
            QVERIFY(readResponse(*m_socket, m_pending, response));
            QVERIFY2(response.body.contains(expected), response.body.constData());
        }
        QCOMPARE(m_server->requests()[0].target, QByteArray("/1"));
        QCOMPARE(m_server->requests()[2].host(), QByteArray("c"));
        QCOMPARE(m_socket->state(), QAbstractSocket::ConnectedState);
    }

    // HTTP/1.1 keeps a connection open unless told to close it; HTTP/1.0 closes it unless asked to
    // keep it alive.
    void connectionCloseEndsConnection_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("1.1 default") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n\r\n") << true;
        QTest::newRow("1.1 close") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n") << false;
        QTest::newRow("1.0 default") << QByteArray("GET / HTTP/1.0\r\nHost: a\r\n\r\n") << false;
        QTest::newRow("1.0 keep-alive") << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << true;
        // The space inside the target gives the request line four parts instead of three. The
        // request is still answered and recorded, but marked as not well formed, and the
        // connection ends.
        QTest::newRow("malformed") << QByteArray("GET /a b HTTP/1.1\r\nHost: a\r\n\r\n") << false;
    }

    void connectionCloseEndsConnection()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, staysOpen);
        m_socket->write(raw);
        Response response;
        QVERIFY(readResponse(*m_socket, m_pending, response));
        QCOMPARE(response.headerLines.contains("Connection: close"), !staysOpen);
        if (staysOpen) {
            // A close would reach the client only after the response, so time is given for it
            // before the state is checked. The second request then shows that the connection still
            // works.
            QTest::qWait(300);
            QCOMPARE(m_socket->state(), QAbstractSocket::ConnectedState);
            m_socket->write("GET /again HTTP/1.1\r\nHost: a\r\n\r\n");
            QVERIFY(readResponse(*m_socket, m_pending, response));
            QVERIFY(response.body.contains("/again"));
            QCOMPARE(m_server->requests().size(), 2);
        } else {
            QTRY_COMPARE(m_socket->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(m_server->requests().size(), 1);
        }
        // One side is a QByteArray, so this compares the texts; two plain char pointers would
        // compare as addresses.
        QCOMPARE(m_server->requests().first().wellFormed, QTest::currentDataTag() != QByteArray("malformed"));
    }

    void longRequestLineKept()
    {
        const QByteArray target = "/p?k=" + QByteArray(1'500'000, 'x');
        // write() only queues the bytes. The event loop inside readResponse() sends them on, and
        // the server has to put the line together from many reads.
        m_socket->write("GET " + target + " HTTP/1.1\r\nHost: p.iask.com\r\n\r\n");
        Response response;
        QVERIFY(readResponse(*m_socket, m_pending, response));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().target, target);
    }

    void faultsAfterRecording_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("never answers") << int(Fault::NeverAnswer);
        QTest::newRow("resets") << int(Fault::Reset);
        QTest::newRow("huge body") << int(Fault::HugeBody);
    }

    void faultsAfterRecording()
    {
        QFETCH(int, fault);
        // 3145745 bytes, an odd number, so the body cannot be made of equal blocks of an even size
        // and the last piece has to be cut to fit.
        constexpr qint64 kHuge = 3 * 1024 * 1024 + 17;
        // This fault holds for the whole server; the one set for "/other" below takes precedence
        // on that path.
        m_server->setFault(Fault(fault));
        m_server->setHugeBodySize(kHuge);
        // A configured response, and a path with a fault of its own, go their own ways.
        m_server->setResponse("/plain", {200, "text/plain", "plain"});
        m_server->setFault("/other", Fault::None);
        // The unaffected paths use a connection of their own, so m_socket carries the faulty
        // request alone.
        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(second.waitForConnected(5000));
        second.write("GET /plain HTTP/1.1\r\nHost: a\r\n\r\nGET /other HTTP/1.1\r\nHost: a\r\n\r\n");
        QByteArray secondPending;
        Response response;
        QVERIFY(readResponse(second, secondPending, response));
        QCOMPARE(response.body, QByteArray("plain"));
        QVERIFY(readResponse(second, secondPending, response));
        QVERIFY(response.body.contains("a /other"));

        m_socket->write("GET /faulty?x=1 HTTP/1.1\r\nHost: b\r\n\r\n");
        // Two requests came over the second connection, and this is the third: a request is
        // recorded even when its answer fails.
        QTRY_COMPARE(m_server->requests().size(), 3);
        QCOMPARE(m_server->requests().last().target, QByteArray("/faulty?x=1"));
        switch (Fault(fault)) {
        case Fault::NeverAnswer:
            QTest::qWait(300);
            QCOMPARE(m_socket->bytesAvailable(), 0);
            QCOMPARE(m_socket->state(), QAbstractSocket::ConnectedState);
            break;
        case Fault::Reset:
            QTRY_COMPARE(m_socket->state(), QAbstractSocket::UnconnectedState);
            // Qt reports this error when the other side ends the connection, by a reset as well.
            QCOMPARE(m_socket->error(), QAbstractSocket::RemoteHostClosedError);
            QCOMPARE(m_socket->bytesAvailable(), 0);
            break;
        case Fault::HugeBody: {
            QVERIFY(readResponse(*m_socket, m_pending, response));
            QCOMPARE(response.statusLine, QByteArray("HTTP/1.1 200 OK"));
            QCOMPARE(response.body.size(), kHuge);
            QVERIFY(response.body.startsWith("<!DOCTYPE html>"));
            QVERIFY(response.body.endsWith("</html>\n"));
            QTRY_COMPARE(m_socket->state(), QAbstractSocket::UnconnectedState);
            // The count covers the body only, without the head.
            QCOMPARE(m_server->hugeBodyBytesSent(), kHuge);
            break;
        }
        // No row uses these two. Naming them in place of a default lets the compiler warn about a
        // Fault value not handled here.
        case Fault::None:
        case Fault::CutShort: break;
        }
    }

    void reservedPortIsTakenOver()
    {
        ReservedPort reserved;
        QVERIFY(reserved.isValid());
        const quint16 port = reserved.port();
        QVERIFY(port != 0);
        // The rule sends every host name to the local port. It contains spaces, so the quotes are
        // needed to keep it one argument.
        QCOMPARE(hostResolverRulesFlags(port),
                 "--host-resolver-rules=\"MAP * 127.0.0.1:" + QByteArray::number(port) + '"');

        // A client that connects before the server takes the port over waits in its backlog.
        QTcpSocket early;
        early.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(early.waitForConnected(5000));
        early.write("GET /early HTTP/1.1\r\nHost: x\r\n\r\n");
        // Hands the request to the system now, before any server object exists to read it.
        early.flush();

        // A server of its own, because init() has already set m_server listening on another port.
        RecordingHttpServer server;
        QVERIFY(server.listen(reserved));
        // The port changes owner: the server now has it, and the reservation is empty.
        QVERIFY(!reserved.isValid());
        QCOMPARE(server.port(), port);
        QByteArray pending;
        Response response;
        QVERIFY(readResponse(early, pending, response));
        QVERIFY(response.body.contains("x /early"));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!server.listen(reserved)); // already handed over
    }

private:
    std::unique_ptr<RecordingHttpServer> m_server;
    std::unique_ptr<QTcpSocket> m_socket;
    // Bytes read from m_socket that no response has used yet.
    QByteArray m_pending;
};

// The sockets need an event loop, hence a core application, but no display.
QTEST_GUILESS_MAIN(RecordingHttpServerTest)
#include "tst_recordinghttpserver.moc"
