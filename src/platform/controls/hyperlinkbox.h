#pragma once
// A hyperlink box: draws its caption (or its target, when it has no caption) in the link colours,
// and opens its target in the system's default web browser when clicked.

#include <QColor>
#include <QUrl>
#include <QWidget>

namespace tarnivo {

class HyperlinkBox final : public QWidget
{
    Q_OBJECT
public:
    explicit HyperlinkBox(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    void setTarget(const QString &target);
    QString target() const { return m_target; }
    QString shownText() const { return m_caption.isEmpty() ? m_target : m_caption; }

    void setLinkColour(const QColor &colour);
    void setVisitedColour(const QColor &colour);
    void setBackgroundColour(const QColor &colour);
    bool visited() const { return m_visited; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void opened(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open();
    void updateAccessibleName();

    QString m_caption;
    QString m_target;
    QColor m_linkColour = QColor(0, 0, 255);
    QColor m_visitedColour;
    QColor m_background;
    bool m_visited = false;
    bool m_pressed = false;
};

} // namespace tarnivo
