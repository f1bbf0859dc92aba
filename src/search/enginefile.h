#pragma once
// The optional engine file, tarnivo/engines.ini in the freedesktop configuration folders. Its
// groups [tab0] .. [tab8] may replace an engine tab's caption, its web and image address templates
// and how the query goes into them:
//
//   [tab2]
//   caption=必应
//   web=https://cn.bing.com/search?q={searchTerms}
//   images=https://cn.bing.com/images/search?q={searchTerms}
//   encoding=UTF-8
//
// It is read once at start, with QSettings, and never written. A group with anything wrong in it
// is left out whole, so its tab keeps its defined engine; the good groups still apply, and what is
// wrong is told to the user.

#include "search/enginetable.h"

#include <QList>
#include <QString>

#include <functional>

namespace tarnivo::search {

struct EngineFileProblem {
    QString group; // "tab2"; empty for the file as a whole or for what stands above its first group
    QString key;   // empty for a whole group or a line
    QString what;  // Chinese, as the user reads it
    int line = 0;  // the line it is on, from 1, where the file's own lines tell; 0 otherwise
};

struct UnreadableEngineFile {
    QString path;
    QString why; // Chinese: the system's reason
};

struct EngineFileReading {
    QString path; // the file read; empty for none
    Engines engines = definedEngines();
    QList<EngineFileProblem> problems;
    // Files found in earlier places that could not be read, in the order looked at.
    QList<UnreadableEngineFile> passedOver;
};

// Where the file may be, in the order looked at: under $XDG_CONFIG_HOME (~/.config when unset),
// then under each of $XDG_CONFIG_DIRS (/etc/xdg when unset). A relative folder counts as unset, as
// the base-directory rules say: it would name a different folder from wherever the program starts.
QStringList engineFilePlaces(const std::function<QByteArray(const char *)> &environment);
QStringList engineFilePlaces(); // in this process's environment

// The first of those places where something exists and can be read. Something that cannot (no
// permission, a folder in its place) is passed over, with the system's reason, and the next place
// is looked at: as without it. No file found gives the defined engines.
EngineFileReading readFirstEngineFile(const QStringList &places);

// The engines the file gives, each tab it leaves alone or has something wrong for as defined; for
// an empty path the defined engines.
EngineFileReading readEngineFile(const QString &path);

// What is wrong with an address template, in Chinese, or an empty string. It must be an http or
// https address with a host, holding the placeholder once or more, not in its host.
QString templateProblem(const QString &address);

// What the user is told, in Chinese: for each file passed over, its name and why it could not be
// read; then the file read and a line for each problem naming its group, key or line; an empty
// string for none.
inline constexpr char kEngineFileMessageTitle[] = "引擎文件有误";
QString problemMessage(const EngineFileReading &reading);
QString problemMessage(const QString &path, const QList<EngineFileProblem> &problems);

} // namespace tarnivo::search
