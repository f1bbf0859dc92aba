/*
 * Installs Qt's Chinese catalogues one by one, so a missing one leaves the other in use, and names
 * Chromium's locale.
 */
#include "startup/chinesetranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarnivo {

bool loadChineseTranslations()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool all = true;
    for (const char *catalogue : {"qtbase", "qtwebengine"}) {
        // The application must exist by now: as parent it keeps the translator alive after this
        // call.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else {
            delete translator;
            all = false;
        }
    }
    return all;
}

QByteArray languageChromiumFlags(const ChromiumFlags &user)
{
    // With --lang=de from the user, nothing is added and theirs stands.
    if (user.given({"lang"}))
        return {};
    return QByteArrayLiteral("--lang=zh-CN");
}

} // namespace tarnivo
