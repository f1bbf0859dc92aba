#pragma once
// A status bar with parts of fixed width; the last part takes the rest of the bar.
// The window keeps it docked to the bottom edge of its client area.

#include <QWidget>

#include <vector>

class QLabel;

namespace tarnivo {

class StatusBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 20;

    explicit StatusBar(QWidget *parent = nullptr);

    // width -1: the rest of the bar.
    void addPart(int width, const QString &text);
    void setPartText(int part, const QString &text);
    QString partText(int part) const;
    int partCount() const { return int(m_parts.size()); }
    QLabel *part(int index) const { return m_parts.at(index).label; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeParts();

    struct Part {
        int width = -1;
        QLabel *label = nullptr;
    };
    std::vector<Part> m_parts;
};

} // namespace tarnivo
