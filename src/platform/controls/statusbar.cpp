/*
 * Lays out a row of sunken text labels from left to right, placing them all again whenever a part
 * is added or the bar is resized.
 */
#include "platform/controls/statusbar.h"

#include <QLabel>

namespace tarnivo {

StatusBar::StatusBar(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void StatusBar::addPart(int width, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    label->setAccessibleName(text);
    m_parts.push_back({width, label});
    placeParts();
}

void StatusBar::setPartText(int part, const QString &text)
{
    if (part < 0 || part >= partCount())
        return;
    m_parts[part].label->setText(text);
    m_parts[part].label->setAccessibleName(text);
}

QString StatusBar::partText(int part) const
{
    return part >= 0 && part < partCount() ? m_parts[part].label->text() : QString();
}

void StatusBar::resizeEvent(QResizeEvent *)
{
    placeParts();
}

void StatusBar::placeParts()
{
    int x = 0;
    for (Part &part : m_parts) {
        // A negative width takes what is left: in a bar 300 wide, parts of 100 and -1 get 100 and
        // 200. The clamp gives 0 where earlier parts already overrun the bar.
        const int width = part.width < 0 ? qMax(0, this->width() - x) : part.width;
        part.label->setGeometry(x, 0, width, height());
        x += width;
    }
}

} // namespace tarnivo
