/*
 * Turns caption text into what the widgets show: ampersands doubled for items, CR LF reduced to
 * one break, and wrapping labels given HTML.
 */
#include "platform/forms/labeltext.h"

#include <QLabel>

namespace tarnivo {

QString itemText(std::string_view utf8)
{
    return qs(utf8).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString displayText(const Text &caption)
{
    QString text = fromText(caption);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

void setLabelText(QLabel *label, const QString &text)
{
    if (!label->wordWrap()) {
        label->setText(text);
        return;
    }
    constexpr int kLineHeightPercent = 88;
    // Escaping comes first, or it would also escape the br tags and nbsp entities added next.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1String("  "), QLatin1String("&nbsp; "));
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(kLineHeightPercent).arg(html));
    label->setAccessibleName(text);
}

} // namespace tarnivo
