#pragma once
// The real program on the wire: the main window of MainWindowFixture, and a recording server on
// the port that every host was mapped onto before the web engine started (TARNIVO_WIRE_TEST_MAIN).
// Requests are written "host target": the Host header, a space, and the target as it arrived.

#include "mainwindowfixture.h"
#include "recordinghttpserver.h"

#include <QByteArrayList>

namespace tarnivo::testing {

class WireFixture : public MainWindowFixture
{
protected:
    static constexpr int kLoadTimeout = 30000;
    // After the last expected request, how long the wire must stay quiet.
    static constexpr int kQuietTime = 1500;

    WireFixture(Application &application, ReservedPort &port);

    // What a wire test's initTestCase() starts with, once it has given the server its answers: the
    // server listening on the reserved port, then the main window opened. False if either fails.
    bool openOnTheWire();

    // The requests received since the last clearRequests(), favicons left out: Chromium asks
    // each host for its icon on its own, whatever the program does.
    QByteArrayList received() const;

    // Waits for as many requests as expected, then `quietTime` longer, so that one too many shows;
    // they may arrive in any order, as the views load side by side. Every request is a well-formed
    // GET. Fails the running test where they differ, showing only the start of a long request.
    void expectExactly(QByteArrayList expected, int quietTime = kQuietTime);

    Application &m_application;
    ReservedPort &m_port;
    RecordingHttpServer m_server;
};

} // namespace tarnivo::testing
