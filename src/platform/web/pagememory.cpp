#include "platform/web/pagememory.h"

#include <QWebEnginePage>

#include <algorithm>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace tarnivo {

quint64 pageMemoryBound()
{
    constexpr quint64 kMiB = 1024 * 1024;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const quint64 machine = pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 4096 * kMiB;
    return std::clamp(machine / 4, 512 * kMiB, 2048 * kMiB);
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

void boundPageMemory(QWebEnginePage *page)
{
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
