// The program speaks Chinese whatever LANG says (CTest runs this under LANG=C and under
// zh_CN.UTF-8): Qt's own dialogs and buttons, the views' context menu, the web engine's own error
// page, and the Accept-Language header of every request on the wire.

#include "guitestmain.h"
#include "modaldialogwatch.h"

#include "recordinghttpserver.h"
#include "wirefixture.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "platform/forms/formwindow.h"
#include "search/enginetable.h"
#include "ui/mainwindowunits.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int kLoadTimeout = 20000;

bool hasIdeographs(const QString &text)
{
    for (const QChar character : text)
        if (character.unicode() >= 0x4e00 && character.unicode() <= 0x9fff)
            return true;
    return false;
}

// What a user reads of a visible widget's own texts: its title, buttons and labels.
QStringList buttonTexts(QWidget *dialog)
{
    QStringList texts;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(dialog) && !button->text().isEmpty())
            texts << button->text();
    return texts;
}

} // namespace

class LanguageTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    LanguageTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setResponse("/page",
                             {200, "text/html; charset=utf-8",
                              "<html><head><title>页</title><script src=\"/script.js\"></script></head>"
                              "<body><h1>结果</h1><img src=\"/picture.png\"></body></html>"});
        m_server.setResponse("/script.js", {200, "text/javascript", "document.title = '页';"});
        m_server.setResponse("/picture.png", {404, "text/plain", {}});
        m_server.setFault("/dead", Fault::Reset);
        QVERIFY(openOnTheWire());
    }

    // Pages, their scripts and pictures, and the search commands' own requests.
    void everyRequestAsksForChinese()
    {
        m_server.clearRequests();
        QVERIFY(showPage(0, "/page"));
        QTRY_VERIFY(requestedPaths().contains("/picture.png"));
        m_window->services().setTextProperty("编辑框1", Property::Content, "图片");
        qobject_cast<QPushButton *>(m_window->control("按钮1"))->click(); // 全搜: eleven views load
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().size() >= 14, kLoadTimeout);
        const QStringList paths = requestedPaths();
        QVERIFY2(paths.contains(u"/script.js"_s), qPrintable(paths.join(u' ')));
        for (const RecordedRequest &request : m_server.requests())
            QVERIFY2(request.header("Accept-Language") == "zh-CN,zh;q=0.9",
                     request.requestLine() + " | " + request.header("Accept-Language"));
    }

    void messageBoxButtonIsChinese()
    {
        QStringList buttons;
        ModalDialogWatch<QMessageBox> poll;
        poll.start([&](QMessageBox *box) {
            buttons = buttonTexts(box);
            box->accept();
        });
        m_window->menuItem("帮助", "帮助内容")->trigger();
        QCOMPARE(buttons.size(), 1);
        QVERIFY2(hasIdeographs(buttons.constFirst()), qPrintable(buttons.constFirst()));
    }

    void saveDialogIsChinese()
    {
        QVERIFY(showPage(3, "/page"));
        QString title;
        QStringList buttons;
        QString filter;
        ModalDialogWatch<QFileDialog> poll;
        poll.start([&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            buttons = buttonTexts(dialog->findChild<QDialogButtonBox *>());
            filter = dialog->selectedNameFilter();
            dialog->reject();
        });
        m_window->menuItem("文件", "保存当前页")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), kLoadTimeout);
        QVERIFY2(hasIdeographs(title), qPrintable(title));
        QCOMPARE(buttons.size(), 2); // save, cancel
        for (const QString &text : buttons)
            QVERIFY2(hasIdeographs(text), qPrintable(text));
        QVERIFY2(hasIdeographs(filter), qPrintable(filter));
    }

    void contextMenuIsChinese()
    {
        QVERIFY(showPage(5, "/page"));
        auto *view = browserView(m_window->control(ui::kTabViews[5]));
        // The view's context menu is made of the page's actions.
        for (QWebEnginePage::WebAction action :
             {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload, QWebEnginePage::SavePage,
              QWebEnginePage::Copy, QWebEnginePage::SelectAll, QWebEnginePage::ViewSource})
            QVERIFY2(hasIdeographs(view->pageAction(action)->text()), qPrintable(view->pageAction(action)->text()));
    }

    // A host that does not answer: the web engine's own page says so, in Chinese.
    void errorPageIsChinese()
    {
        auto *view = browserView(m_window->control(ui::kTabViews[7]));
        m_window->services().setIntProperty(ui::kTabControl, Property::CurrentTab, 7);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        m_window->services().setTextProperty(ui::kTabViews[7], Property::Address, "http://unanswered.example/dead");
        QVERIFY(loaded.wait(kLoadTimeout));
        QCOMPARE(loaded.first().first().toBool(), false);
        QString text;
        QTRY_VERIFY_WITH_TIMEOUT(
            (view->page()->toPlainText([&](const QString &shown) { text = shown; }), hasIdeographs(text)),
            kLoadTimeout);
        QVERIFY2(!text.contains(u"This site"_s), qPrintable(text));
        // Leave a normal page: ending the program while a view shows the error page crashes in
        // Qt's teardown of the view (QQuickWidget::event, QRhi), which is not what this checks.
        QVERIFY(showPage(7, "/page"));
    }

private:
    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const RecordedRequest &request : m_server.requests())
            paths << QString::fromLatin1(request.path());
        return paths;
    }

    bool showPage(int tab, const QByteArray &path)
    {
        const std::string_view name = ui::kTabViews[std::size_t(tab)];
        auto *view = browserView(m_window->control(name));
        if (!view)
            return false;
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        m_window->services().setTextProperty(name, Property::Address,
                                             "http://127.0.0.1:" + QByteArray::number(m_server.port()) + path);
        if (!loaded.wait(kLoadTimeout) || !loaded.first().first().toBool())
            return false;
        m_window->services().setIntProperty(ui::kTabControl, Property::CurrentTab, tab);
        return true;
    }
};

TARNIVO_WIRE_TEST_MAIN(LanguageTest)
#include "tst_language.moc"
