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
    QString group; // "tab2"; empty for the file as a whole
    QString key;   // empty for a whole group
    QString what;  // Chinese, as the user reads it
};

struct EngineFileReading {
    Engines engines = definedEngines();
    QList<EngineFileProblem> problems;
};

// Where the file may be, in the order looked at: under $XDG_CONFIG_HOME (~/.config when unset),
// then under each of $XDG_CONFIG_DIRS (/etc/xdg when unset). A relative folder counts as unset, as
// the base-directory rules say: it would name a different folder from wherever the program starts.
QStringList engineFilePlaces(const std::function<QByteArray(const char *)> &environment);

// The first of those places where something exists; empty when none does.
QString findEngineFile(const std::function<QByteArray(const char *)> &environment);
QString findEngineFile(); // in this process's environment

// The engines the file gives, each tab it leaves alone or has something wrong for as defined; for
// an empty path the defined engines.
EngineFileReading readEngineFile(const QString &path);

// What is wrong with an address template, in Chinese, or an empty string. It must be an http or
// https address with a host, holding the placeholder once or more, not in its host.
QString templateProblem(const QString &address);

// What the user is told, in Chinese: the file, then a line for each problem naming its group and
// key; an empty string for none.
inline constexpr char kEngineFileMessageTitle[] = "引擎文件有误";
QString problemMessage(const QString &path, const QList<EngineFileProblem> &problems);

} // namespace tarnivo::search
