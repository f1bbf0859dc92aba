#pragma once
// The program speaks Chinese whatever the locale: Qt's own texts (dialogs, buttons, the views'
// context menus) from Qt's zh_CN translations, and the web engine's own pages in Chinese.

#include "startup/chromiumflags.h"

#include <QByteArray>
#include <QString>

namespace tarnivo {

// What the profile sends as Accept-Language.
inline constexpr char kAcceptLanguage[] = "zh-CN,zh;q=0.9";

// Loads Qt's zh_CN translations (qtbase, qtwebengine) into the application and makes zh_CN the
// default locale. Returns false when a translation is missing.
bool loadChineseTranslations();

// Chromium's own locale, unless the user's flags already name one.
QByteArray languageChromiumFlags(const ChromiumFlags &user);

} // namespace tarnivo
