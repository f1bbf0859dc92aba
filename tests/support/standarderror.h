#pragma once
// What reaches this process's standard error (the terminal a user started the program from)
// while it lives: file descriptor 2 goes to a file of its own, and comes back when it goes. What
// was caught is then written on, so that a failing test still shows it.

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

namespace tarnivo::testing {

class StandardErrorCapture final
{
public:
    StandardErrorCapture()
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        if (m_saved >= 0 && ::dup2(m_file.handle(), STDERR_FILENO) < 0) {
            ::close(m_saved);
            m_saved = -1;
        }
    }
    ~StandardErrorCapture() { end(); }
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    bool isValid() const { return m_saved >= 0 || m_ended; }

    // Gives file descriptor 2 back; what reached it meanwhile.
    QByteArray end()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            m_ended = true;
            m_file.seek(0);
            m_caught = m_file.readAll();
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, m_caught.constData(),
                                                             size_t(m_caught.size()));
        }
        return m_caught;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    bool m_ended = false;
    QByteArray m_caught;
};

} // namespace tarnivo::testing
