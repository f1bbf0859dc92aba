#pragma once
// A picture box: shows its picture at natural size from the top-left corner (clipped by the box),
// or scaled to the box.

#include <QPixmap>
#include <QWidget>

namespace tarnivo {

enum class PictureFit {
    NaturalSize, // from the top-left corner, clipped by the box
    Scaled,      // to the box
};

class PictureBox final : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture, PictureFit fit);
    const QPixmap &picture() const { return m_picture; }
    bool scaled() const { return m_scaled; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    bool m_scaled = false;
};

} // namespace tarnivo
