/*
 * Draws a one-line link and opens its target. The setters store a value and ask for a repaint; a
 * left click or a key press ends in open(), which marks the link visited and then emits opened().
 */
#include "platform/controls/hyperlinkbox.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tarnivo {

HyperlinkBox::HyperlinkBox(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Neither Tab nor a click gives the box the focus.
    setFocusPolicy(Qt::NoFocus);
}

void HyperlinkBox::setCaption(const QString &caption)
{
    m_caption = caption;
    updateAccessibleName();
    update();
}

void HyperlinkBox::setTarget(const QString &target)
{
    m_target = target;
    setToolTip(target);
    updateAccessibleName();
    update();
}

void HyperlinkBox::setLinkColour(const QColor &colour)
{
    m_linkColour = colour;
    update();
}

void HyperlinkBox::setVisitedColour(const QColor &colour)
{
    m_visitedColour = colour;
    update();
}

void HyperlinkBox::setBackgroundColour(const QColor &colour)
{
    m_background = colour;
    update();
}

QSize HyperlinkBox::sizeHint() const
{
    return fontMetrics().size(Qt::TextSingleLine, shownText());
}

void HyperlinkBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isValid())
        painter.fillRect(rect(), m_background);
    // Without a valid visited colour, a visited link keeps the link colour.
    const QColor colour = m_visited && m_visitedColour.isValid() ? m_visitedColour : m_linkColour;
    QFont font = this->font();
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void HyperlinkBox::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void HyperlinkBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Both press and release must be the left button, and the release inside the box, so dragging
    // off before letting go cancels the click.
    if (m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    m_pressed = false;
}

void HyperlinkBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        open();
    else
        QWidget::keyPressEvent(event);
}

void HyperlinkBox::open()
{
    // Fills in a missing scheme, so a bare host name becomes an http address. An empty target
    // gives an invalid URL, and nothing opens.
    const QUrl url = QUrl::fromUserInput(m_target);
    if (!url.isValid())
        return;
    QDesktopServices::openUrl(url);
    m_visited = true;
    update();
    // Emitted last, so a slot already finds visited() true.
    Q_EMIT opened(url);
}

void HyperlinkBox::updateAccessibleName()
{
    setAccessibleName(shownText());
    setAccessibleDescription(m_target);
}

} // namespace tarnivo
