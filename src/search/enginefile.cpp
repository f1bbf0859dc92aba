#include "search/enginefile.h"

#include "runtime/text.h"
#include "runtime/viewaddress.h"
#include "runtime/windowdefinition.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::search {

namespace {

using namespace Qt::StringLiterals;

constexpr auto kRelativePlace = "tarnivo/engines.ini"_L1;
const QStringList kKeys{u"caption"_s, u"web"_s, u"images"_s, u"encoding"_s};

QString groupName(int tab)
{
    return u"tab%1"_s.arg(tab);
}

// The tab of a group [tab0] .. [tab8], or -1.
int tabOfGroup(const QString &group)
{
    // The group is compared with generated names instead of having its number parsed, so "tab02"
    // and "tab9" both give -1.
    for (int tab = 0; tab < kEngineCount; ++tab) {
        if (group == groupName(tab))
            return tab;
    }
    return -1;
}

// A value as the text it was written as. QSettings reads a value with a comma outside quotes as a
// list, split at the commas; a template may well hold one.
std::optional<QString> textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // The join restores the commas at which the value was split: "x?a=1,2" arrives as "x?a=1" and
    // "2" and becomes one text again.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    // A value that QSettings decodes to another type, such as @ByteArray(x), ends here and is
    // reported by the caller.
    return std::nullopt;
}

// An unset, empty or relative value comes back as an empty string, which is what the callers test
// before they fall back.
QString absoluteFolder(const QByteArray &value)
{
    const QString folder = QFile::decodeName(value);
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) ? folder : QString();
}

// The first of a template's "/", "?" and "#" from `from` on: where its host and port end.
qsizetype authorityEnd(const QString &address, qsizetype from)
{
    qsizetype end = address.size();
    for (QChar mark : {u'/', u'?', u'#'}) {
        const qsizetype found = address.indexOf(mark, from);
        if (found >= 0)
            end = std::min(end, found);
    }
    return end;
}

// What the file's own lines say that QSettings keeps to itself: it drops a line it cannot take
// without a word, puts a key above the first group in a group [General] the user never wrote, and
// cuts a value at a ";" outside double quotes, which starts a comment.
struct FileLines {
    struct Key {
        bool inGroup = false;
        QString group; // as written between the brackets
        QString key;   // as written before the "="
        int line = 0;
        QString cut; // what the ";" cut off, itself included; empty for none
    };
    struct Dropped {
        bool inGroup = false;
        QString group;
        int line = 0;
        QString text;
    };
    QList<Key> keys;
    QList<Dropped> dropped;
    bool generalWritten = false; // a group [General] of the user's own
};

// Read as QSettings reads an INI file: a line is blank, a comment (";" or "#" first), a group
// header ("[" first) or "key=value"; in a value a backslash escapes the next character (a line
// end too, which continues the value on the next line), double quotes may hold several lines,
// and a ";" outside them ends the value.
FileLines linesOf(const QString &text)
{
    FileLines lines;
    bool inGroup = false;
    QString group;
    int line = 1;
    const qsizetype size = text.size();
    qsizetype at = text.startsWith(QChar(0xfeff)) ? 1 : 0;
    const auto isLineEnd = [&](qsizetype where) { return text[where] == u'\n' || text[where] == u'\r'; };
    // Past the line end at `at` (CR LF, LF or CR), counting it.
    const auto passLineEnd = [&] {
        if (text[at] == u'\r' && at + 1 < size && text[at + 1] == u'\n')
            ++at;
        ++at;
        ++line;
    };
    const auto toLineEnd = [&] {
        while (at < size && !isLineEnd(at))
            ++at;
    };
    while (at < size) {
        while (at < size && (text[at] == u' ' || text[at] == u'\t'))
            ++at;
        if (at == size)
            break;
        const QChar first = text[at];
        if (isLineEnd(at)) {
            passLineEnd();
            continue;
        }
        const int start = line;
        const qsizetype lineStart = at;
        if (first == u';' || first == u'#') {
            toLineEnd();
        } else if (first == u'[') {
            toLineEnd();
            const qsizetype close = text.indexOf(u']', lineStart);
            group = text.mid(lineStart + 1, (close < 0 || close > at ? at : close) - lineStart - 1);
            inGroup = true;
            lines.generalWritten = lines.generalWritten || group == "General"_L1 || group == "%General"_L1;
        } else {
            // A ";" before the "=" makes QSettings drop the line as well.
            while (at < size && !isLineEnd(at) && text[at] != u'=' && text[at] != u';')
                ++at;
            if (at == size || text[at] != u'=') {
                toLineEnd();
                lines.dropped.append({inGroup, group, start, text.mid(lineStart, at - lineStart).trimmed()});
            } else {
                FileLines::Key key{inGroup, group, text.mid(lineStart, at - lineStart).trimmed(), start, {}};
                bool quoted = false;
                for (++at; at < size;) {
                    const QChar character = text[at];
                    if (character == u'\\' && at + 1 < size) {
                        ++at;
                        if (isLineEnd(at))
                            passLineEnd();
                        else
                            ++at;
                    } else if (character == u'"') {
                        quoted = !quoted;
                        ++at;
                    } else if (quoted && isLineEnd(at)) {
                        passLineEnd();
                    } else if (!quoted && (isLineEnd(at) || character == u';')) {
                        const qsizetype cut = at;
                        toLineEnd();
                        if (character == u';')
                            key.cut = text.mid(cut, at - cut).trimmed();
                        break;
                    } else {
                        ++at;
                    }
                }
                lines.keys.append(key);
            }
        }
        if (at < size)
            passLineEnd();
    }
    return lines;
}

// The system's reason why a call on the file failed, in Chinese.
QString reasonOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return u"没有读取它的权限"_s;
    case ENOENT: return u"它不存在了"_s;
    case ELOOP: return u"符号链接绕成了圈"_s;
    case EIO: return u"读盘出错"_s;
    default: return u"系统说：%1"_s.arg(qt_error_string(error));
    }
}

// Nothing is there, nor behind a link: the place is looked past without a word. Anything else
// that keeps it from being looked at (a folder on the way closed to the user) is told.
bool nothingAt(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Why the file cannot be read, in Chinese; empty when it can.
QString whyUnreadable(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0)
        return reasonOf(errno);
    if (S_ISDIR(info.st_mode))
        return u"那里是一个文件夹，不是文件"_s;
    // Opening a pipe or a device to read it might wait for ever, or take what is not ours.
    if (!S_ISREG(info.st_mode))
        return u"那里不是普通的文件"_s;
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return reasonOf(errno);
    ::close(descriptor);
    return {};
}

QString cutMessage(const FileLines::Key &key)
{
    return u"值里有不在双引号里的“;”，从它起的“%1”当作注释丢掉了；值里有“;”时要把整个值放在双引号里，如 %2=\"…;…\""_s
        .arg(key.cut, key.key);
}

QString droppedMessage(const FileLines::Dropped &dropped)
{
    QString what = u"“%1”读不出键和值，这一行没有用上。一行要写成“键=值”，或是 [组名]，或是以“;”或“#”开头的注释"_s.arg(
        dropped.text);
    if (dropped.text.contains(u'＝'))
        what += u"；“＝”是全角的，要用半角的“=”"_s;
    return what;
}

// The group's values checked; an engine when nothing is wrong with them, the problems appended.
// A key whose value a ";" cut is told so instead of what is wrong with what is left of it.
std::optional<Engine> engineOfGroup(const QString &group, const QMap<QString, QVariant> &values, const Engine &defined,
                                    const QStringList &cutKeys, QList<EngineFileProblem> &problems)
{
    Engine engine = defined;
    const qsizetype problemsBefore = problems.size();
    const auto problem = [&](const QString &key, const QString &what) { problems.append({group, key, what}); };
    for (auto value = values.begin(); value != values.end(); ++value) {
        const QString &key = value.key();
        if (cutKeys.contains(key) && kKeys.contains(key))
            continue;
        if (!kKeys.contains(key)) {
            problem(key,
                    u"不认识这个键，一组里只能有 caption、web、images 和 encoding"_s
                        + (key.contains(u'＝') ? u"；“＝”是全角的，键和值之间要用半角的“=”"_s : QString()));
            continue;
        }
        const std::optional<QString> text = textOf(value.value());
        if (!text) {
            problem(key, u"不是文字"_s);
            continue;
        }
        if (text->contains(QChar::ReplacementCharacter)) {
            problem(key, u"不是 UTF-8 文字（文件要存为 UTF-8）"_s);
            continue;
        }
        if (key == "caption"_L1) {
            if (text->isEmpty())
                problem(key, u"标题是空的"_s);
            else if (text->toUtf8() == kSeparator.data())
                problem(key, u"“-”在菜单里是分隔线，不能作标题"_s);
            else
                engine.caption = text->toStdString();
        } else if (key == "encoding"_L1) {
            if (text->compare("GBK"_L1, Qt::CaseInsensitive) == 0)
                engine.encoding = QueryEncoding::Gbk;
            else if (text->compare("UTF-8"_L1, Qt::CaseInsensitive) == 0)
                engine.encoding = QueryEncoding::Utf8;
            else
                problem(key, u"不认识的编码“%1”，只能是 GBK 或 UTF-8"_s.arg(*text));
        } else if (const QString wrong = templateProblem(*text); !wrong.isEmpty()) {
            problem(key, wrong);
        } else {
            (key == "web"_L1 ? engine.webSearch : engine.imageSearch) = AddressTemplate{text->toStdString()};
        }
    }
    if (problems.size() != problemsBefore)
        return std::nullopt;
    return engine;
}

} // namespace

QStringList engineFilePlaces(const std::function<QByteArray(const char *)> &environment)
{
    QStringList folders;
    QString home = absoluteFolder(environment("XDG_CONFIG_HOME"));
    // With XDG_CONFIG_HOME set to the relative "conf" and HOME to "/home/u", the folder becomes
    // "/home/u/.config". If neither is absolute, the list starts with the system folders.
    if (home.isEmpty()) {
        if (const QString userHome = absoluteFolder(environment("HOME")); !userHome.isEmpty())
            home = userHome + "/.config"_L1;
    }
    if (!home.isEmpty())
        folders.append(home);
    QStringList system;
    for (const QByteArray &folder : environment("XDG_CONFIG_DIRS").split(':')) {
        if (const QString absolute = absoluteFolder(folder); !absolute.isEmpty())
            system.append(absolute);
    }
    // The default stands in only when no entry was usable: "etc::/opt/xdg" gives just "/opt/xdg",
    // while an unset variable gives "/etc/xdg".
    if (system.isEmpty())
        system.append(u"/etc/xdg"_s);
    folders += system;
    QStringList places;
    for (const QString &folder : std::as_const(folders))
        places.append(QDir::cleanPath(folder + u'/' + kRelativePlace));
    return places;
}

QStringList engineFilePlaces()
{
    return engineFilePlaces([](const char *name) { return qgetenv(name); });
}

EngineFileReading readFirstEngineFile(const QStringList &places)
{
    QList<UnreadableEngineFile> passedOver;
    for (const QString &place : places) {
        if (nothingAt(place))
            continue;
        if (const QString why = whyUnreadable(place); !why.isEmpty()) {
            passedOver.append({place, why});
            continue;
        }
        EngineFileReading reading = readEngineFile(place);
        reading.passedOver = passedOver;
        return reading;
    }
    EngineFileReading reading;
    reading.passedOver = passedOver;
    return reading;
}

EngineFileReading readEngineFile(const QString &path)
{
    EngineFileReading reading;
    reading.path = path;
    if (path.isEmpty())
        return reading;
    const auto wholeFile = [&](const QString &what) {
        reading.problems.append({{}, {}, what});
        return reading;
    };
    if (const QString why = whyUnreadable(path); !why.isEmpty())
        return wholeFile(u"文件无法读取：%1"_s.arg(why));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wholeFile(u"文件无法读取"_s);
    const FileLines lines = linesOf(QString::fromUtf8(file.readAll()));
    file.close();
    // Only read: nothing is ever set, so QSettings has nothing to write back.
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError)
        return wholeFile(u"文件无法读取"_s);
    if (settings.status() == QSettings::FormatError)
        return wholeFile(u"文件不是格式正确的 INI 文件"_s);

    // What QSettings would not tell: the keys above the first group, the lines it dropped and the
    // values it cut, each a problem of its group.
    std::array<QStringList, kEngineCount> cutKeys;
    std::array<bool, kEngineCount> linesWrong{};
    for (const FileLines::Key &key : lines.keys) {
        const int tab = key.inGroup ? tabOfGroup(key.group) : -1;
        if (!key.inGroup) {
            reading.problems.append({{}, key.key, u"不在任何组里，键要写在 [tab0] 到 [tab8] 这样的组下面"_s, key.line});
        } else if (tab >= 0 && !key.cut.isEmpty()) {
            reading.problems.append({key.group, key.key, cutMessage(key), key.line});
            cutKeys[std::size_t(tab)].append(key.key);
            linesWrong[std::size_t(tab)] = true;
        }
    }
    for (const FileLines::Dropped &dropped : lines.dropped) {
        reading.problems.append(
            {dropped.inGroup ? dropped.group : QString(), {}, droppedMessage(dropped), dropped.line});
        if (const int tab = dropped.inGroup ? tabOfGroup(dropped.group) : -1; tab >= 0)
            linesWrong[std::size_t(tab)] = true;
    }

    // Every key by its group. QSettings puts a key above the first group in [General], told above
    // unless the file has a group of that name too.
    std::array<QMap<QString, QVariant>, kEngineCount> values;
    QStringList unknownGroups;
    for (const QString &key : settings.allKeys()) {
        const qsizetype slash = key.indexOf(u'/');
        const QString group = slash < 0 ? u"General"_s : key.left(slash);
        const int tab = tabOfGroup(group);
        if (tab >= 0)
            values[std::size_t(tab)].insert(key.mid(slash + 1), settings.value(key));
        else if (!unknownGroups.contains(group) && (slash >= 0 || lines.generalWritten))
            unknownGroups.append(group);
    }
    for (const QString &group : std::as_const(unknownGroups))
        reading.problems.append({group, {}, u"不认识这个组，只能是 [tab0] 到 [tab8]"_s});

    std::array<bool, kEngineCount> captionGiven{};
    for (int tab = 0; tab < kEngineCount; ++tab) {
        const auto index = std::size_t(tab);
        if (values[index].isEmpty())
            continue;
        const auto engine = engineOfGroup(groupName(tab), values[index], reading.engines[index], cutKeys[index],
                                          reading.problems);
        if (engine && !linesWrong[index]) {
            reading.engines[index] = *engine;
            captionGiven[index] = values[index].contains(u"caption"_s);
        }
    }

    // The 页面 items are found by their captions: a caption the file gives must be no other tab's.
    // Where two of the file's are the same, the first tab keeps its own; a group left out brings
    // back a defined caption, which may clash anew.
    const Engines &defined = definedEngines();
    for (bool clash = true; clash;) {
        clash = false;
        for (int tab = 0; tab < kEngineCount && !clash; ++tab) {
            const auto index = std::size_t(tab);
            if (!captionGiven[index])
                continue;
            const std::string &caption = reading.engines[index].caption;
            for (int other = 0; other < kTabCount && !clash; ++other) {
                const auto otherIndex = std::size_t(other);
                if (other == tab)
                    continue;
                const bool otherKeeps = other >= kEngineCount || !captionGiven[otherIndex] || other < tab;
                const std::string_view otherCaption = other >= kEngineCount ? ui::kHomeTabCaption
                                                                            : reading.engines[otherIndex].caption;
                if (!otherKeeps || otherCaption != caption)
                    continue;
                reading.problems.append(
                    {groupName(tab), u"caption"_s, u"和另一个标签的标题“%1”相同"_s.arg(qs(caption))});
                reading.engines[index] = defined[index];
                captionGiven[index] = false;
                clash = true;
            }
        }
    }
    return reading;
}

QString templateProblem(const QString &address)
{
    const qsizetype schemeEnd = address.indexOf("://"_L1);
    const auto isWebScheme = [&](std::string_view scheme) {
        return address.first(schemeEnd).compare(QLatin1StringView(scheme.data(), qsizetype(scheme.size())),
                                                Qt::CaseInsensitive)
            == 0;
    };
    if (schemeEnd < 0 || std::none_of(kWebSchemes.begin(), kWebSchemes.end(), isWebScheme))
        return u"不是 http 或 https 地址"_s;
    const qsizetype hostStart = schemeEnd + 3;
    const QLatin1StringView placeholder(kSearchTermsPlaceholder);
    if (!address.contains(placeholder))
        return u"没有 %1，查询不知放在哪里"_s.arg(placeholder);
    if (address.mid(hostStart, authorityEnd(address, hostStart) - hostStart).contains(placeholder))
        return u"%1 在主机名里"_s.arg(placeholder);
    const AddressTemplate shape{address.toStdString()};
    const QList<Text> queries(shape.querySlots(), Text("q"));
    const QUrl url = requestUrl(joinAddress(shape, queries, QueryEncoding::Utf8));
    if (!isWebAddress(url) || url.host().isEmpty())
        return u"不是有效的地址"_s;
    return {};
}

QString problemMessage(const QString &path, const QList<EngineFileProblem> &problems)
{
    if (problems.isEmpty())
        return {};
    QString message = u"引擎文件 %1 有以下问题：\r\n"_s.arg(QDir::toNativeSeparators(path));
    bool wholeFile = false;
    for (const EngineFileProblem &problem : problems) {
        // "[tab3] web（第 4 行）：…", "[tab3]：…", "caption（第 1 行）：…", "第 2 行：…"; nothing before
        // what concerns the file as a whole.
        QString where = problem.group.isEmpty() ? QString() : u"[%1]"_s.arg(problem.group);
        if (!problem.key.isEmpty())
            where += (where.isEmpty() ? QString() : u" "_s) + problem.key;
        if (problem.line > 0 && !problem.key.isEmpty())
            where += u"（第 %1 行）"_s.arg(problem.line);
        else if (problem.line > 0)
            where += (where.isEmpty() ? u"第 %1 行"_s : u" 第 %1 行"_s).arg(problem.line);
        if (where.isEmpty())
            wholeFile = true;
        message += where.isEmpty() ? problem.what : where + u"："_s + problem.what;
        message += "\r\n"_L1;
    }
    message += wholeFile ? u"文件没有用上，每个标签仍用原定的引擎。"_s
                         : u"有问题的组没有用上，它们的标签仍用原定的引擎；其余的组照用。"_s;
    return message;
}

QString problemMessage(const EngineFileReading &reading)
{
    QStringList parts;
    for (qsizetype index = 0; index < reading.passedOver.size(); ++index) {
        const UnreadableEngineFile &unreadable = reading.passedOver[index];
        const QString next = index + 1 < reading.passedOver.size() ? reading.passedOver[index + 1].path : reading.path;
        parts.append(
            u"引擎文件 %1 有以下问题：\r\n文件无法读取：%2\r\n"_s.arg(QDir::toNativeSeparators(unreadable.path),
                                                                      unreadable.why)
            + (next.isEmpty() ? u"文件没有用上，也没有别的引擎文件，每个标签仍用原定的引擎。"_s
                              : u"文件没有用上，改读下一个位置的引擎文件 %1。"_s.arg(QDir::toNativeSeparators(next))));
    }
    if (const QString message = problemMessage(reading.path, reading.problems); !message.isEmpty())
        parts.append(message);
    return parts.join("\r\n\r\n"_L1);
}

} // namespace tarnivo::search
