#include "platform/web/pagememory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// Why a page was ended for the program's own memory, when the user asks
// (QT_LOGGING_RULES="tarnivo.pagememory.debug=true").
Q_LOGGING_CATEGORY(lcPageMemory, "tarnivo.pagememory", QtWarningMsg)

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
// What ending a page frees takes this long to leave the program's process, and so does what the web
// engine took to load a long address once the load is done.
constexpr int kSettleMs = 1000;
// The web engine takes thirty to forty times an address's length while it loads it, for a second or two:
// hundreds of MiB for the addresses of a pasted megabyte. An address this long is the program's own
// doing while it loads, for this long at most.
constexpr qsizetype kLongAddressBytes = 64 * 1024;
constexpr int kLongLoadMs = 10000;
// The web engine loads no longer address (Chromium's own limit).
constexpr qsizetype kLongestLoadedAddress = 2 * 1024 * 1024;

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
        Watched watched;
        watched.page = page;
        watched.end = std::move(end);
        m_pages.push_back(std::move(watched));
        if (!m_timer.isActive())
            m_timer.start(kIdleCheckMs);
    }

    // The page loads a long address of the program's: no page is blamed until it is loaded. One the
    // web engine refuses to load loads nothing, and what the program took for it is there as soon
    // as it was handed over: its excuse is short.
    void excuseWhileLoading(QWebEnginePage *page, const QUrl &address, bool loads)
    {
        for (Watched &each : m_pages) {
            if (each.page != page)
                continue;
            QObject::disconnect(each.loadDone);
            QObject::disconnect(each.processGone);
            each.longLoad.setRemainingTime(loads ? kLongLoadMs : kSettleMs);
            if (!loads)
                continue;
            // The end of its load of that address, or of its process, ends the excuse.
            each.loadDone = connect(page, &QWebEnginePage::loadingChanged, this,
                                    [this, page, address](const QWebEngineLoadingInfo &loading) {
                                        if (loading.status() != QWebEngineLoadingInfo::LoadStartedStatus
                                            && loading.url() == address)
                                            loadDone(page);
                                    });
            each.processGone = connect(page, &QWebEnginePage::renderProcessTerminated, this,
                                       [this, page] { loadDone(page); });
        }
    }

private:
    struct Watched {
        QPointer<QWebEnginePage> page;
        std::function<void()> end;
        qint64 process = 0;
        quint64 timeAtStart = 0;    // its process's CPU time once the program began to hold much
        QDeadlineTimer longLoad{0}; // runs while the page loads a long address of the program's
        QMetaObject::Connection loadDone;
        QMetaObject::Connection processGone;
    };

    void loadDone(QWebEnginePage *page)
    {
        for (Watched &each : m_pages) {
            if (each.page != page)
                continue;
            QObject::disconnect(each.loadDone);
            QObject::disconnect(each.processGone);
            if (!each.longLoad.hasExpired()) {
                each.longLoad.setRemainingTime(0);
                m_sinceLongLoad.start();
            }
        }
    }

    bool loadingLongAddress() const
    {
        return std::any_of(m_pages.cbegin(), m_pages.cend(),
                           [](const Watched &each) { return each.page && !each.longLoad.hasExpired(); })
            || (m_sinceLongLoad.isValid() && m_sinceLongLoad.elapsed() < kSettleMs);
    }

    explicit OwnMemoryWatch(QObject *parent) : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &OwnMemoryWatch::check);
    }

    // Has the allocator give back what it keeps unused, and reads what the program holds then.
    quint64 trimmed(quint64 held)
    {
        ::malloc_trim(0);
        const quint64 after = ownResidentMemory();
        m_heldAfterTrim = after;
        qCDebug(lcPageMemory, "gave back %llu MiB kept unused, holding %llu MiB", (held - qMin(held, after)) / kMiB,
                after / kMiB);
        return after;
    }

    void check()
    {
        std::erase_if(m_pages, [](const Watched &each) { return !each.page; });
        const quint64 bound = ownMemoryBound();
        quint64 held = ownResidentMemory();
        if (held < bound / 2) {
            m_growing = false;
            m_heldAtEnding = 0;
            m_heldAfterTrim = 0;
            m_ownHeld = 0;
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
        // While the program loads long addresses of its own, what it holds is its own doing. Once
        // they are loaded, what it still holds after its allocator has given back what it kept
        // unused is its own too (the text and addresses of a pasted megabyte, and what the web
        // engine keeps of them for the pages they show): pages are blamed only for a quarter of the
        // bound beyond that, until the program holds less again.
        if (loadingLongAddress()) {
            m_ownLoads = true;
            return;
        }
        if (std::exchange(m_ownLoads, false)) {
            held = trimmed(held);
            m_ownHeld = held;
        }
        m_ownHeld = qMin(m_ownHeld, held);
        const quint64 blameFrom = std::max(bound / 4 * 3, m_ownHeld + bound / 4);
        // Ended early enough that what the web engine keeps meanwhile stays under the bound, and only
        // once what ending the last one freed has left.
        if (held < blameFrom || (m_sinceEnding.isValid() && m_sinceEnding.elapsed() < kSettleMs))
            return;
        // What the program's allocator keeps unused is no page's doing: a search for a pasted
        // megabyte of text leaves hundreds of MiB of it behind, from the addresses built and handed
        // over, and so does a page's memory once it is freed. Blobs stay in use for as long as the
        // page keeps them. So the allocator gives back what it keeps before a page is blamed: after
        // every ending, and each time the program has grown by a sixteenth of its bound since.
        if (held > m_heldAfterTrim + bound / 16) {
            held = trimmed(held);
            if (held < blameFrom)
                return;
        }
        // Once a page was ended, another only while the program still grows.
        if (held <= m_heldAtEnding)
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
        qCDebug(lcPageMemory, "holding %llu MiB of %llu: ending the page of process %lld, %llu ticks since %llu MiB",
                held / kMiB, bound / kMiB, busiest->page->renderProcessPid(), most, bound / 2 / kMiB);
        m_sinceEnding.start();
        m_heldAtEnding = held;
        m_heldAfterTrim = 0;
        m_growing = false;
        const std::function<void()> end = busiest->end;
        end();
    }

    std::vector<Watched> m_pages;
    QTimer m_timer;
    bool m_growing = false; // the program holds half its bound or more; CPU time counted since
    QElapsedTimer m_sinceEnding;
    QElapsedTimer m_sinceLongLoad; // since the last load of a long address finished
    bool m_ownLoads = false;       // the program loaded long addresses since the last check
    quint64 m_ownHeld = 0;         // what it held of its own once they were loaded
    quint64 m_heldAtEnding = 0;    // what the program held when it last ended a page
    quint64 m_heldAfterTrim = 0;   // what it held once it last gave back what its allocator kept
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

void excuseLongAddress(QWebEnginePage *page, const QUrl &address)
{
    const qsizetype length = address.toEncoded().size();
    if (length > kLongAddressBytes)
        OwnMemoryWatch::instance().excuseWhileLoading(page, address, length <= kLongestLoadedAddress);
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
