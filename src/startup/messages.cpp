#include "startup/messages.h"

#include "startup/processenvironment.h"

#include <QList>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QString>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include <langinfo.h>
#include <locale.h>

namespace tarnivo {

namespace {

// What pages write to their consoles (category "js"; the engines' scripts report errors of their
// own all the time), and Qt WebEngine 6.4's dump of its set-up at every start (Qt 6.8 dumps it at
// the debug level, off by default). These rules rank below a QT_LOGGING_CONF file and
// QT_LOGGING_RULES, so a user who asks for either still gets it.
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
constexpr char kQuietLoggingRules[] = "qt.webenginecontext.info=false\njs=false";
#else
constexpr char kQuietLoggingRules[] = "js=false";
#endif

// A platform that draws without a window system (offscreen, vnc, ...) needs no display.
bool displayNamed()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The character set of the user's terminal, as the locale the user started the program in names
// it (the program's own character type is UTF-8 by then): the one its name gives (zh_CN.UTF-8 also
// on a machine that has not made it), else the one the installed locale has (zh_CN: GB2312).
QByteArray terminalCodeset()
{
    const QProcessEnvironment user = startEnvironment();
    QByteArray name;
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (name.isEmpty())
            name = user.value(QString::fromLatin1(variable)).toLocal8Bit();
    }
    if (name.isEmpty())
        name = "C";
    if (const qsizetype dot = name.indexOf('.'); dot >= 0)
        return name.mid(dot + 1, name.indexOf('@', dot) - dot - 1);
    QByteArray codeset;
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, name.constData(), locale_t(nullptr))) {
        codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    }
    return codeset;
}

// The program speaks Chinese wherever the terminal can show it: in the encoding of a UTF-8 or GB
// locale; in a plain ASCII one (C, POSIX) it says the same in English.
QByteArray terminalLine(const QString &chinese, const QByteArray &english)
{
    const QByteArray codeset = terminalCodeset().toLower().replace('-', "").replace('_', "");
    if (codeset == "utf8")
        return chinese.toUtf8();
    if (codeset == "gb18030" || codeset == "gbk" || codeset == "gb2312" || codeset == "euccn") {
        QStringEncoder encoder("GB18030");
        if (encoder.isValid())
            return encoder.encode(chinese);
    }
    return english;
}

[[noreturn]] void exitWithoutDisplay(const QByteArray &line)
{
    std::fputs(line.constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

QByteArray cannotOpenDisplayLine()
{
    QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty())
        name = qgetenv("WAYLAND_DISPLAY");
    return terminalLine(
        QStringLiteral("tarnivo: 无法打开显示“%1”；Tarnivo 需要图形会话").arg(QString::fromLocal8Bit(name)),
        "tarnivo: cannot open the display \"" + name + "\"; Tarnivo needs a graphical session");
}

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};
QList<HeldMessage> g_heldMessages;
QtMessageHandler g_handlerBeforeHolding = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        exitWithoutDisplay(cannotOpenDisplayLine());
    g_heldMessages.append({type, context.category, context.file, context.function, context.line, text});
}

// Without an OpenGL integration Qt and the web engine each say once that there is no OpenGL,
// which is what was asked for: those lines are left out, everything else goes on as before. Qt 6.8's
// web engine tries OpenGL and then Vulkan through Qt's graphics layer as it starts, to learn the
// GPU's vendor, and says that neither could be made.
const QLatin1String kNoOpenGlNotices[] = {
    QLatin1String("QXcbIntegration: Cannot create platform OpenGL context"),
    QLatin1String("No suitable graphics backend found"),
    QLatin1String("QRhiGles2: Failed to create temporary context"),
    QLatin1String("QRhiGles2: Failed to create context"),
    QLatin1String("Failed to create Vulkan instance"),
    QLatin1String("Failed to create platform Vulkan instance"),
    QLatin1String("QXcbIntegration: Cannot create platform offscreen surface"),
    QLatin1String("Unable to detect GPU vendor"),
};

QtMessageHandler g_nextMessageHandler = nullptr;

void leaveOutNoOpenGlNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && std::any_of(std::begin(kNoOpenGlNotices), std::end(kNoOpenGlNotices),
                       [&message](QLatin1String notice) { return message.startsWith(notice); }))
        return;
    if (g_nextMessageHandler)
        g_nextMessageHandler(type, context, message);
}

} // namespace

void exitUnlessDisplayNamed()
{
    if (!displayNamed())
        exitWithoutDisplay(terminalLine(QStringLiteral("tarnivo: 没有显示（DISPLAY 和 WAYLAND_DISPLAY 都未设置）；"
                                                       "Tarnivo 需要图形会话"),
                                        "tarnivo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                                        "Tarnivo needs a graphical session"));
}

void setUpQuietMessages()
{
    QLoggingCategory::setFilterRules(QString::fromLatin1(kQuietLoggingRules));
    if (qgetenv("QT_XCB_GL_INTEGRATION") == "none")
        g_nextMessageHandler = qInstallMessageHandler(leaveOutNoOpenGlNotices);
}

void holdMessages()
{
    g_handlerBeforeHolding = qInstallMessageHandler(holdMessage);
}

void releaseHeldMessages()
{
    qInstallMessageHandler(g_handlerBeforeHolding);
    const QList<HeldMessage> held = std::exchange(g_heldMessages, {});
    for (const HeldMessage &message : held) {
        const QMessageLogger logger(message.file.constData(), message.line, message.function.constData(),
                                    message.category.isEmpty() ? "default" : message.category.constData());
        const QByteArray text = message.text.toLocal8Bit();
        switch (message.type) {
        case QtDebugMsg: logger.debug("%s", text.constData()); break;
        case QtInfoMsg: logger.info("%s", text.constData()); break;
        case QtWarningMsg: logger.warning("%s", text.constData()); break;
        case QtCriticalMsg: logger.critical("%s", text.constData()); break;
        case QtFatalMsg: break;
        }
    }
}

} // namespace tarnivo
