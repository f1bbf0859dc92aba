#pragma once
// A tab control as the window definitions know it: a tab strip across the top, and pages whose
// controls are children of the tab control itself, placed in its own coordinates. Only the
// controls of the current page are shown. The control and its strip take no focus; when the page
// that holds the focus goes, the focus goes to the page that comes.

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
    // Puts a child control on a page. It is on screen while its page is current and it is itself
    // shown, as its definition starts it or as it is set later.
    void addToPage(int page, QWidget *control, bool shown = true);
    // Whether `control` lies on a page of this tab control.
    bool holds(const QWidget *control) const;
    // A page control's own shown state, whatever page is current.
    bool isShown(const QWidget *control) const;
    void setShown(QWidget *control, bool shown);

    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar *tabBar() const { return m_tabBar; }

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCurrentPage();
    static bool takesFocus(QWidget *control);

    struct PageControl {
        QWidget *control = nullptr;
        int page = 0;
        bool shown = true;
    };
    PageControl *find(const QWidget *control);
    const PageControl *find(const QWidget *control) const;

    QTabBar *m_tabBar = nullptr;
    int m_pageCount = 0;
    std::vector<PageControl> m_controls;
};

} // namespace tarnivo
