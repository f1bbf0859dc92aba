/*
 * Measures the longest gap between ticks of a 10 ms timer; stop() also counts the gap still open
 * since the last tick.
 */
#include "loopwatch.h"

namespace tarnivo::testing {

LoopWatch::LoopWatch()
{
    m_timer.setInterval(10);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_sinceTick.restart()); });
}

void LoopWatch::start()
{
    m_longest = 0;
    m_sinceTick.start();
    m_timer.start();
}

qint64 LoopWatch::stop()
{
    m_timer.stop();
    return qMax(m_longest, m_sinceTick.elapsed());
}

} // namespace tarnivo::testing
