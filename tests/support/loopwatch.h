#pragma once
// The longest time the event loop went without running a 10 ms timer, from start() on: how long
// the window would have kept a user's input waiting.

#include <QElapsedTimer>
#include <QTimer>

namespace tarnivo::testing {

class LoopWatch final
{
public:
    LoopWatch()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_sinceTick.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return qMax(m_longest, m_sinceTick.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace tarnivo::testing
