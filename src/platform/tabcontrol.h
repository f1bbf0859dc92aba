#pragma once
// A tab control as the window definitions know it: a tab strip across the top, and pages whose
// controls are children of the tab control itself, placed in its own coordinates. Only the
// controls of the current page are shown.

#include <QWidget>

#include <vector>

class QTabBar;

namespace tarnivo {

class TabControl final : public QWidget
{
    Q_OBJECT
public:
    explicit TabControl(QWidget *parent = nullptr);

    void addPage(const QString &caption);
    // Puts a child control on a page; it is shown only while that page is current.
    void addToPage(int page, QWidget *control);

    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar *tabBar() const { return m_tabBar; }

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCurrentPage();

    QTabBar *m_tabBar = nullptr;
    std::vector<std::vector<QWidget *>> m_pages;
};

} // namespace tarnivo
