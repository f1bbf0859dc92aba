#include "platform/web/pageprocessoutput.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace tarnivo {

#ifdef Q_OS_UNIX
namespace {

// Fontconfig writes its line in pieces, the "Fontconfig error: " before the message: page
// processes that start together run their lines together ("Fontconfig error: Fontconfig error:
// Cannot load ...", then "Cannot load ..." alone).
bool fontconfigLine(std::string_view line)
{
    constexpr std::string_view pieces[] = {"Fontconfig ", "error: "};
    bool prefixed = false;
    for (bool found = true; found;) {
        found = false;
        for (std::string_view piece : pieces)
            if (line.substr(0, piece.size()) == piece) {
                line.remove_prefix(piece.size());
                found = prefixed = true;
            }
    }
    constexpr std::string_view message = "Cannot load default config file";
    return line.substr(0, message.size()) == message || (prefixed && line == "\n");
}

void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(std::size_t(written));
    }
}

// Runs until the last page process has gone and the pipe is closed.
void relay(int pipe, int terminal)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipe, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, std::size_t(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string_view line(pending.data(), end + 1);
            if (!fontconfigLine(line))
                writeAll(terminal, line);
            pending.erase(0, end + 1);
        }
    }
    writeAll(terminal, pending);
    ::close(pipe);
    ::close(terminal);
}

} // namespace
#endif

PageProcessOutput::PageProcessOutput()
{
#ifdef Q_OS_UNIX
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    m_terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int forwarded = m_terminal >= 0 ? ::fcntl(m_terminal, F_DUPFD_CLOEXEC, 3) : -1;
    if (forwarded < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        for (int fd : {ends[0], ends[1], forwarded, m_terminal})
            if (fd >= 0)
                ::close(fd);
        m_terminal = -1;
        return;
    }
    ::close(ends[1]);
    std::thread(relay, ends[0], forwarded).detach();
#endif
}

PageProcessOutput::~PageProcessOutput()
{
#ifdef Q_OS_UNIX
    if (m_terminal < 0)
        return;
    // The pipe's last writer in this process goes: only the web engine's processes hold it now.
    ::dup2(m_terminal, STDERR_FILENO);
    ::close(m_terminal);
#endif
}

} // namespace tarnivo
