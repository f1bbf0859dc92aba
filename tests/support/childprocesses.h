#pragma once
// The processes a process has started and that still run, from /proc: the web engine's helpers
// are the program's children.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace tarnivo::testing {

inline QList<qint64> childProcesses(qint64 parent)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The command name may hold spaces and parentheses: the fields start after the last ")".
        const QByteArray fields = stat.readAll();
        const QByteArrayList after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toLongLong() == parent)
            children.append(entry.toLongLong());
    }
    return children;
}

} // namespace tarnivo::testing
