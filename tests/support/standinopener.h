#pragma once
// A stand-in for the desktop's opener (xdg-open) or a browser: an executable script of that name in
// a folder of its own that writes down how it was started, its arguments and its environment, for a
// test to read, and fails when told to. Put its folder first on PATH; it needs nothing else there.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace tarnivo::testing {

class StandInOpener final
{
public:
    struct Run {
        QStringList arguments;
        QProcessEnvironment environment;
    };

    explicit StandInOpener(const QString &name = QStringLiteral("xdg-open"))
    {
        QFile script(m_folder.filePath(name));
        // The environment goes last and appears whole (mv): a reader sees a run only once written.
        m_name = name;
        m_valid = m_folder.isValid() && script.open(QIODevice::WriteOnly)
            && script.write("#!/bin/sh\n"
                            "record=\"${0%/*}/run.$$\"\n"
                            "printf '%s\\0' \"$@\" > \"$record.arguments\"\n"
                            "/usr/bin/env -0 > \"$record.part\" && /bin/mv \"$record.part\" \"$record.environment\"\n"
                            // Told to fail: says so on its standard error and exits as xdg-open
                            // does when nothing opens the address.
                            "if [ -f \"${0%/*}/failure\" ]; then /bin/cat \"${0%/*}/failure\" >&2; exit 4; fi\n")
                > 0
            && script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool isValid() const { return m_valid; }

    // From now on each run writes `said` on its standard error and fails; empty, each run succeeds.
    bool setFailure(const QByteArray &said) const
    {
        QFile failure(m_folder.filePath(QStringLiteral("failure")));
        if (said.isEmpty())
            return !failure.exists() || failure.remove();
        return failure.open(QIODevice::WriteOnly) && failure.write(said) == said.size();
    }

    // Takes the stand-in off its folder, or puts it back: a PATH of that folder alone then has no opener.
    bool setOnPath(bool on) const
    {
        const QString script = m_folder.filePath(m_name), away = script + QStringLiteral(".away");
        if (on == QFile::exists(script))
            return true;
        return on ? QFile::rename(away, script) : QFile::rename(script, away);
    }
    QString folder() const { return m_folder.path(); }

    // The runs written down so far, each once complete.
    QList<Run> runs() const
    {
        QList<Run> runs;
        const QDir folder(m_folder.path());
        for (const QString &name : folder.entryList({QStringLiteral("run.*.environment")}, QDir::Files, QDir::Name)) {
            const QString record = folder.filePath(name.chopped(int(qstrlen(".environment"))));
            Run run;
            for (const QByteArray &argument : split(record + QStringLiteral(".arguments")))
                run.arguments << QString::fromLocal8Bit(argument);
            for (const QByteArray &variable : split(record + QStringLiteral(".environment"))) {
                const qsizetype equals = variable.indexOf('=');
                run.environment.insert(QString::fromLocal8Bit(variable.left(equals)),
                                       QString::fromLocal8Bit(variable.mid(equals + 1)));
            }
            runs << run;
        }
        return runs;
    }

    // Forgets the runs so far.
    void clear() const
    {
        QDir folder(m_folder.path());
        for (const QString &name : folder.entryList({QStringLiteral("run.*")}, QDir::Files))
            folder.remove(name);
    }

    // Waits until the stand-in has run; its first run since clear(), or none.
    std::optional<Run> waitForRun(int timeoutMs = 10000) const
    {
        QList<Run> seen;
        if (!QTest::qWaitFor([&] { return !(seen = runs()).isEmpty(); }, timeoutMs))
            return std::nullopt;
        return seen.first();
    }

private:
    static QByteArrayList split(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArrayList pieces = file.readAll().split('\0');
        if (!pieces.isEmpty() && pieces.last().isEmpty())
            pieces.removeLast();
        return pieces;
    }

    QTemporaryDir m_folder;
    QString m_name;
    bool m_valid = false;
};

} // namespace tarnivo::testing
