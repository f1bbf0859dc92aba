// The main window on a screen scaled by two (QT_SCALE_FACTOR=2): the window definitions' geometry
// is in logical pixels, so every control keeps its place and size in those units while the window
// paints twice as many device pixels, pictures included, and a resize moves the anchored controls
// by the same logical amounts as at scale one.

#include "definitionrows.h"
#include "mainwindowfixture.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "platform/forms/formwindow.h"
#include "ui/mainwindowdefinition.h"

#include "runtime/text.h"
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>

#include <cstdlib>

using namespace tarnivo;
using tarnivo::qs;

namespace {

constexpr int kScale = 2;

const ControlDefinition *row(std::string_view name)
{
    return testing::definitionRow(testing::definedMainWindow().definition.window(), name);
}

QRect defined(std::string_view name)
{
    return testing::definedRect(testing::definedMainWindow().definition.window(), name);
}

} // namespace

class HighDpiTest final : public QObject, private testing::MainWindowFixture
{
    Q_OBJECT
public:
    explicit HighDpiTest(Application &application) : m_application(application) { }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(openMainWindow(m_application));
        QCOMPARE(m_window->devicePixelRatio(), qreal(kScale));
    }

    void controlKeepsItsLogicalGeometry_data()
    {
        QTest::addColumn<QString>("name");
        for (const ControlDefinition &control : testing::definedMainWindow().definition.window().controls)
            if (control.kind != ControlKind::Timer)
                QTest::newRow(control.name.data()) << qs(control.name);
    }

    void controlKeepsItsLogicalGeometry()
    {
        QFETCH(QString, name);
        const std::string utf8 = name.toStdString();
        QWidget *widget = m_window->control(utf8);
        QVERIFY(widget);
        // The status bar is docked to the bottom of the client area at full width.
        const QRect expected = row(utf8)->kind == ControlKind::StatusBar ? QRect(0, 450 - 20, 557, 20) : defined(utf8);
        QCOMPARE(widget->geometry(), expected);
        QCOMPARE(widget->devicePixelRatio(), qreal(kScale));
    }

    void windowPaintsTwiceItsLogicalSize()
    {
        QCOMPARE(m_window->clientArea()->size(), QSize(557, 450));
        const QPixmap shot = m_window->grab();
        QCOMPARE(shot.devicePixelRatio(), qreal(kScale));
        QCOMPARE(shot.size(), m_window->size() * kScale);
    }

    void bannerIsDrawnAtTwiceItsPixelSize()
    {
        const QImage banner = QImage(qs(row("图片框1")->picture)).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(banner.size(), QSize(558, 88));
        const QImage shot = m_window->control("图片框1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), banner.size() * kScale);

        // Each picture pixel covers a 2 x 2 block of device pixels; drawn 1:1 it would fill only
        // the top-left quarter of the box.
        long difference = 0;
        int samples = 0;
        for (int y = 2; y < banner.height() - 2; y += 7) {
            for (int x = 2; x < banner.width() - 2; x += 11) {
                const QRgb want = banner.pixel(x, y);
                const QRgb got = shot.pixel(x * kScale + 1, y * kScale + 1);
                difference += std::abs(qRed(want) - qRed(got)) + std::abs(qGreen(want) - qGreen(got))
                    + std::abs(qBlue(want) - qBlue(got));
                ++samples;
            }
        }
        QVERIFY2(difference <= samples * 6, qPrintable(QString::number(double(difference) / samples)));
    }

    void resizeMovesAnchoredControlsInLogicalPixels()
    {
        const int menuHeight = m_window->menuBar()->height();
        m_window->resize(557 + 100, menuHeight + 450 + 50);
        QTRY_COMPARE(m_window->clientArea()->size(), QSize(657, 500));
        QCOMPARE(m_window->control("选择夹1")->geometry(), defined("选择夹1").adjusted(0, 0, 100, 50));
        QCOMPARE(m_window->control("编辑框1")->geometry(), defined("编辑框1").adjusted(0, 0, 100, 0));
        QCOMPARE(m_window->control("按钮1")->geometry(), defined("按钮1").translated(100, 0));
        QCOMPARE(m_window->control("状态条1")->geometry(), QRect(0, 500 - 20, 657, 20));

        m_window->resize(557, menuHeight + 450);
        QTRY_COMPARE(m_window->clientArea()->size(), QSize(557, 450));
        QCOMPARE(m_window->control("选择夹1")->geometry(), defined("选择夹1"));
    }

private:
    Application &m_application;
};

int main(int argc, char **argv)
{
    // Read when the application object is made, so it is set before.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    Application application(argc, argv);
    HighDpiTest test(application);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
