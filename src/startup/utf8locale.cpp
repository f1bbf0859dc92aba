/*
 * Works out which locale variables must change for the character type to be UTF-8, then applies
 * them to the process. The working-out only reads the environment it is given and returns a list;
 * the applying step walks that list, taking an empty value as an order to unset.
 */
#include "startup/utf8locale.h"

#include <QString>

namespace tarnivo {

namespace {

constexpr char kUtf8CharacterType[] = "C.UTF-8";

// The locale categories that LC_ALL overrides.
const QList<QByteArray> kCategories{"LC_CTYPE",    "LC_NUMERIC",   "LC_TIME",        "LC_COLLATE",
                                    "LC_MONETARY", "LC_MESSAGES",  "LC_PAPER",       "LC_NAME",
                                    "LC_ADDRESS",  "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

// A name without a codeset, such as "C" or an empty one, does not count as UTF-8.
// "de_DE.UTF-8@euro" is cut to "UTF-8", then "UTF8", and matches in any case.
bool namesUtf8(const QString &locale)
{
    const qsizetype dot = locale.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    QString codeset = locale.mid(dot + 1);
    codeset.truncate(codeset.indexOf(QLatin1Char('@')) < 0 ? codeset.size() : codeset.indexOf(QLatin1Char('@')));
    codeset.remove(QLatin1Char('-'));
    return codeset.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<std::pair<QByteArray, QByteArray>> utf8CharacterTypeChanges(const QProcessEnvironment &environment)
{
    const auto value = [&environment](const char *name) { return environment.value(QLatin1String(name)); };
    // The C library's order: LC_ALL, then the category's own variable, then LANG.
    const QString all = value("LC_ALL");
    QString characterType = all;
    if (characterType.isEmpty())
        characterType = value("LC_CTYPE");
    if (characterType.isEmpty())
        characterType = value("LANG");
    if (namesUtf8(characterType))
        return {};
    QList<std::pair<QByteArray, QByteArray>> changes;
    if (!all.isEmpty()) {
        // LC_ALL overrides every category: each category takes its value instead, through LANG, and
        // the character type alone changes.
        changes.append({"LC_ALL", QByteArray()});
        // These were without effect under LC_ALL and would override the new LANG once it is gone.
        // With LC_ALL=zh_CN.GBK and LC_TIME=C, LC_TIME is unset and LANG becomes zh_CN.GBK.
        // LC_CTYPE is left out because it is set below.
        for (const QByteArray &category : kCategories)
            if (category != "LC_CTYPE" && environment.contains(QString::fromLatin1(category)))
                changes.append({category, QByteArray()});
        changes.append({"LANG", all.toLocal8Bit()});
    }
    changes.append({"LC_CTYPE", QByteArray(kUtf8CharacterType)});
    return changes;
}

void setUpUtf8CharacterType()
{
    for (const auto &[name, value] : utf8CharacterTypeChanges(QProcessEnvironment::systemEnvironment())) {
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

} // namespace tarnivo
