/*
 * Grows the kernel's descriptor table by briefly occupying a high descriptor number.
 */
#include "startup/descriptortable.h"

#include <QtGlobal>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tarnivo {

void reserveDescriptorTable()
{
#ifdef Q_OS_UNIX
    constexpr rlim_t kDescriptors = 1024;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2)
        return;
    // Numbers start at 0: a soft limit of 256 gives 255, 4096 gives 1023.
    const int highest = int(std::min<rlim_t>(kDescriptors, limit.rlim_cur) - 1);
    const int any = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (any < 0)
        return;
    // Unlike dup2, F_DUPFD_CLOEXEC never replaces a descriptor already open at that number.
    if (const int reserved = fcntl(any, F_DUPFD_CLOEXEC, highest); reserved >= 0)
        close(reserved);
    close(any);
#endif
}

} // namespace tarnivo
