/*
 * Compares the HTTP requests that reached a recording server with a test's list. openOnTheWire()
 * sets up both ends, then expectExactly() polls the server's record through received(). A failed
 * check returns from expectExactly() alone, so its caller runs on.
 */
#include "wirefixture.h"

#include <QTest>

#include <algorithm>

namespace tarnivo::testing {

WireFixture::WireFixture(Application &application, ReservedPort &port) : m_application(application), m_port(port) { }

bool WireFixture::openOnTheWire()
{
    // The server comes first: if it cannot listen, the window is never opened.
    return listenForViews(m_server, m_port) && openMainWindow(m_application);
}

QByteArrayList WireFixture::received() const
{
    QByteArrayList requests;
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path() != "/favicon.ico")
            requests.append(request.host() + ' ' + request.target);
    }
    return requests;
}

void WireFixture::expectExactly(QByteArrayList expected, int quietTime)
{
    // With >=, a surplus ends the wait too and is reported by the size check below.
    QTRY_VERIFY2_WITH_TIMEOUT(received().size() >= expected.size(), received().join('\n').left(4000).constData(),
                              kLoadTimeout);
    QTest::qWait(quietTime);
    QByteArrayList actual = received();
    // Reads the server's record directly, so favicon requests must pass this check too.
    for (const RecordedRequest &request : m_server.requests())
        QVERIFY2(request.method == "GET" && request.wellFormed, request.requestLine().left(200).constData());
    // Sorting drops the order but keeps duplicates: a, a against a, b fails at index 1.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    QVERIFY2(
        actual.size() == expected.size(),
        ("received:\n" + actual.join('\n').left(4000) + "\nexpected:\n" + expected.join('\n').left(4000)).constData());
    // One by one, so that a mismatch of a megabyte-long request shows only its start.
    for (qsizetype index = 0; index < actual.size(); ++index)
        QVERIFY2(actual[index] == expected[index],
                 ("received: " + actual[index].left(300) + "\nexpected: " + expected[index].left(300)).constData());
}

} // namespace tarnivo::testing
