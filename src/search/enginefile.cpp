#include "search/enginefile.h"

#include "runtime/text.h"
#include "runtime/viewaddress.h"
#include "runtime/windowdefinition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <optional>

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
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return std::nullopt;
}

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

// The group's values checked; an engine when nothing is wrong with them, the problems appended.
std::optional<Engine> engineOfGroup(const QString &group, const QMap<QString, QVariant> &values, const Engine &defined,
                                    QList<EngineFileProblem> &problems)
{
    Engine engine = defined;
    const qsizetype problemsBefore = problems.size();
    const auto problem = [&](const QString &key, const QString &what) { problems.append({group, key, what}); };
    for (auto value = values.begin(); value != values.end(); ++value) {
        const QString &key = value.key();
        if (!kKeys.contains(key)) {
            problem(key, u"不认识这个键，一组里只能有 caption、web、images 和 encoding"_s);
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
    if (system.isEmpty())
        system.append(u"/etc/xdg"_s);
    folders += system;
    QStringList places;
    for (const QString &folder : std::as_const(folders))
        places.append(QDir::cleanPath(folder + u'/' + kRelativePlace));
    return places;
}

QString findEngineFile(const std::function<QByteArray(const char *)> &environment)
{
    for (const QString &place : engineFilePlaces(environment)) {
        if (QFileInfo::exists(place))
            return place;
    }
    return {};
}

QString findEngineFile()
{
    return findEngineFile([](const char *name) { return qgetenv(name); });
}

EngineFileReading readEngineFile(const QString &path)
{
    EngineFileReading reading;
    if (path.isEmpty())
        return reading;
    const auto wholeFile = [&](const QString &what) {
        reading.problems.append({{}, {}, what});
        return reading;
    };
    if (QFile file(path); !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return wholeFile(u"文件无法读取"_s);
    // Only read: nothing is ever set, so QSettings has nothing to write back.
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError)
        return wholeFile(u"文件无法读取"_s);
    if (settings.status() == QSettings::FormatError)
        return wholeFile(u"文件不是格式正确的 INI 文件"_s);

    // Every key by its group; a key before any group is in [General], as QSettings writes it.
    std::array<QMap<QString, QVariant>, kEngineCount> values;
    QStringList unknownGroups;
    for (const QString &key : settings.allKeys()) {
        const qsizetype slash = key.indexOf(u'/');
        const QString group = slash < 0 ? u"General"_s : key.left(slash);
        const int tab = tabOfGroup(group);
        if (tab >= 0)
            values[std::size_t(tab)].insert(key.mid(slash + 1), settings.value(key));
        else if (!unknownGroups.contains(group))
            unknownGroups.append(group);
    }
    for (const QString &group : std::as_const(unknownGroups))
        reading.problems.append({group, {}, u"不认识这个组，只能是 [tab0] 到 [tab8]"_s});

    std::array<bool, kEngineCount> captionGiven{};
    for (int tab = 0; tab < kEngineCount; ++tab) {
        const auto index = std::size_t(tab);
        if (values[index].isEmpty())
            continue;
        if (const auto engine = engineOfGroup(groupName(tab), values[index], reading.engines[index],
                                              reading.problems)) {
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
        if (problem.group.isEmpty()) {
            wholeFile = true;
            message += problem.what;
        } else if (problem.key.isEmpty()) {
            message += u"[%1]：%2"_s.arg(problem.group, problem.what);
        } else {
            message += u"[%1] %2：%3"_s.arg(problem.group, problem.key, problem.what);
        }
        message += "\r\n"_L1;
    }
    message += wholeFile ? u"文件没有用上，每个标签仍用原定的引擎。"_s
                         : u"有问题的组没有用上，它们的标签仍用原定的引擎；其余的组照用。"_s;
    return message;
}

} // namespace tarnivo::search
