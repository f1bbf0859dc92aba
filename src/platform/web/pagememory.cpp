#include "platform/web/pagememory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarnivo {

namespace {

constexpr quint64 kMiB = 1024 * 1024;

quint64 machineMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 4096 * kMiB;
}

// How often the program's own memory is read: once a second while it holds under a quarter of its
// bound (an idle program stays idle), four times a second up to half, and often once it holds half
// its bound, as a page makes blobs at hundreds of MiB a second.
constexpr int kIdleCheckMs = 1000;
constexpr int kCalmCheckMs = 250;
constexpr int kCloseCheckMs = 50;
// What ending a page frees takes this long to leave the program's process.
constexpr int kSettleMs = 1000;

// Read for the whole run: one read of a file kept open, no more, so that an idle program stays
// idle.
quint64 ownResidentMemory()
{
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const quint64 pageSize = quint64(::sysconf(_SC_PAGESIZE));
    char fields[128];
    const ssize_t length = statm < 0 ? -1 : ::pread(statm, fields, sizeof fields - 1, 0);
    if (length <= 0)
        return 0;
    fields[length] = '\0';
    // Size, then resident, in pages.
    const char *resident = std::strchr(fields, ' ');
    return resident ? std::strtoull(resident + 1, nullptr, 10) * pageSize : 0;
}

// The CPU time a process has used, in clock ticks.
quint64 processorTime(qint64 process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (process <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    // The command name may hold spaces: the fields start after the last ")".
    const QByteArray fields = stat.readAll();
    const QByteArrayList after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    return after.value(11).toULongLong() + after.value(12).toULongLong(); // utime, stime
}

class OwnMemoryWatch final : public QObject
{
public:
    static OwnMemoryWatch &instance()
    {
        static QPointer<OwnMemoryWatch> watch;
        if (!watch)
            watch = new OwnMemoryWatch(qApp);
        return *watch;
    }

    void add(QWebEnginePage *page, std::function<void()> end)
    {
        m_pages.push_back({page, std::move(end)});
        if (!m_timer.isActive())
            m_timer.start(kIdleCheckMs);
    }

private:
    struct Watched {
        QPointer<QWebEnginePage> page;
        std::function<void()> end;
        qint64 process = 0;
        quint64 timeAtStart = 0; // its process's CPU time once the program began to hold much
    };

    explicit OwnMemoryWatch(QObject *parent) : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &OwnMemoryWatch::check);
    }

    void check()
    {
        std::erase_if(m_pages, [](const Watched &each) { return !each.page; });
        const quint64 bound = ownMemoryBound();
        const quint64 held = ownResidentMemory();
        if (held < bound / 2) {
            m_growing = false;
            m_heldAtEnding = 0;
            m_timer.setInterval(held < bound / 4 ? kIdleCheckMs : kCalmCheckMs);
            return;
        }
        m_timer.setInterval(kCloseCheckMs);
        if (!m_growing) {
            m_growing = true;
            for (Watched &each : m_pages) {
                each.process = each.page->renderProcessPid();
                each.timeAtStart = processorTime(each.process);
            }
        }
        // Ended early enough that what the web engine keeps meanwhile stays under the bound; once a
        // page was ended, another only while the program still grows, as memory the program's
        // allocator keeps is no page's doing.
        if (held < bound / 4 * 3 || held <= m_heldAtEnding
            || (m_sinceEnding.isValid() && m_sinceEnding.elapsed() < kSettleMs))
            return;
        Watched *busiest = nullptr;
        quint64 most = 0;
        for (Watched &each : m_pages) {
            const qint64 process = each.page->renderProcessPid();
            if (process <= 0)
                continue;
            const quint64 now = processorTime(process);
            const quint64 used = process == each.process && now >= each.timeAtStart ? now - each.timeAtStart : now;
            if (!busiest || used > most) {
                busiest = &each;
                most = used;
            }
        }
        if (!busiest || most == 0)
            return;
        m_sinceEnding.start();
        m_heldAtEnding = held;
        m_growing = false;
        const std::function<void()> end = busiest->end;
        end();
    }

    std::vector<Watched> m_pages;
    QTimer m_timer;
    bool m_growing = false; // the program holds half its bound or more; CPU time counted since
    QElapsedTimer m_sinceEnding;
    quint64 m_heldAtEnding = 0; // what the program held when it last ended a page
};

} // namespace

quint64 pageMemoryBound()
{
    return std::clamp(machineMemory() / 4, 512 * kMiB, 2048 * kMiB);
}

quint64 ownMemoryBound()
{
    return std::clamp(machineMemory() / 8, 512 * kMiB, 1024 * kMiB);
}

bool boundPageMemory(qint64 process)
{
    if (process <= 0)
        return false;
    rlimit current{};
    if (::prlimit(pid_t(process), RLIMIT_DATA, nullptr, &current) != 0)
        return false;
    const rlim_t bound = rlim_t(pageMemoryBound());
    // Never above what the process has already: the web engine's sandbox may have set less.
    const rlimit lowered{std::min(current.rlim_cur, bound), std::min(current.rlim_max, bound)};
    return ::prlimit(pid_t(process), RLIMIT_DATA, &lowered, nullptr) == 0;
}

void boundPageMemory(QWebEnginePage *page, std::function<void()> end)
{
    OwnMemoryWatch::instance().add(page, std::move(end));
    // The web engine tells of a page's new process only through these; the first comes as the
    // process starts to load, before the page's scripts run.
    auto bounded = std::make_shared<qint64>(0);
    const auto bound = [page, bounded] {
        const qint64 process = page->renderProcessPid();
        if (process > 0 && process != *bounded && boundPageMemory(process))
            *bounded = process;
    };
    QObject::connect(page, &QWebEnginePage::renderProcessPidChanged, page, bound);
    QObject::connect(page, &QWebEnginePage::loadStarted, page, bound);
    QObject::connect(page, &QWebEnginePage::loadProgress, page, bound);
    QObject::connect(page, &QWebEnginePage::urlChanged, page, bound);
}

} // namespace tarnivo
