#pragma once
// The longest time the event loop went without running a 10 ms timer, from start() on: how long
// the window could not have answered a user.

#include <QElapsedTimer>
#include <QTimer>

namespace tarnivo::testing {

class LoopWatch final
{
public:
    LoopWatch();

    void start();
    // The longest stall in milliseconds, the time since the last tick included.
    qint64 stop();

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace tarnivo::testing
