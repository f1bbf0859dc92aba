#include "platform/controls/picturebox.h"

#include <QPainter>

namespace tarnivo {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) { }

void PictureBox::setPicture(const QPixmap &picture, PictureFit fit)
{
    m_picture = picture;
    m_scaled = fit == PictureFit::Scaled;
    // An opaque picture filling the box lets Qt skip painting what lies behind it.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 !picture.hasAlphaChannel()
                     && (m_scaled || (picture.width() >= width() && picture.height() >= height())));
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_scaled) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_picture);
    } else {
        painter.drawPixmap(0, 0, m_picture);
    }
}

} // namespace tarnivo
