#pragma once
// Whether a process of the web engine runs in Chromium's sandbox: under a seccomp filter
// ("Seccomp: 2" in /proc/PID/status) and in a PID namespace of its own (its "NSpid" line has a
// number for each namespace it is in: more than ours). Read from the status file, which a
// sandboxed process that may not be traced still shows.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

namespace tarnivo::testing {

inline QByteArray procStatusField(qint64 pid, QByteArrayView field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field) && line.mid(field.size()).startsWith(':'))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

// Empty when the process is sandboxed, else what is missing.
inline QString sandboxProblem(qint64 pid)
{
    if (pid <= 0)
        return QStringLiteral("no process");
    const QByteArray seccomp = procStatusField(pid, "Seccomp");
    if (seccomp != "2")
        return QStringLiteral("process %1: Seccomp is '%2', not 2 (filter)").arg(pid).arg(QString::fromLatin1(seccomp));
    const auto depth = [](qint64 process) { return procStatusField(process, "NSpid").simplified().split(' ').size(); };
    if (depth(pid) <= depth(getpid()))
        return QStringLiteral("process %1 is in our PID namespace (NSpid %2)")
            .arg(pid)
            .arg(QString::fromLatin1(procStatusField(pid, "NSpid")));
    return {};
}

} // namespace tarnivo::testing
