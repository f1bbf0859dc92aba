// How the program decides to draw: through the GPU where there is one, in software where OpenGL
// would only be emulated, and always as the user's own variables say.

#include "startup/drawingchoice.h"

#include <QTest>

#include <map>

namespace {

using Variables = std::map<std::string, std::string>;

// The map is captured by value because decides() passes a temporary that is gone at the end of
// that statement; a reference would dangle. A missing name gives nullopt, which differs from a
// variable set to an empty text.
tarnivo::EnvironmentLookup lookupIn(const Variables &variables)
{
    return [variables](const std::string &name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    };
}

// Keeps the order of the settings, so the comparison in decides() covers their order as well as
// their values.
QStringList settingsOf(const std::vector<std::pair<std::string, std::string>> &settings)
{
    QStringList result;
    for (const auto &[name, value] : settings)
        result << QString::fromStdString(name + '=' + value);
    return result;
}

std::vector<std::string> fromStrings(const QStringList &list)
{
    std::vector<std::string> result;
    for (const QString &item : list)
        result.push_back(item.toStdString());
    return result;
}

// Splits at the first "=", so a value may contain more of them. Each item needs one: without it
// the whole item would become both name and value. For a repeated name the last value stays.
Variables variablesOf(const QStringList &list)
{
    Variables result;
    for (const QString &item : list) {
        const qsizetype equals = item.indexOf(u'=');
        result[item.left(equals).toStdString()] = item.mid(equals + 1).toStdString();
    }
    return result;
}

} // namespace

// Lets the enum travel in a QVariant, as a column of the data table. It has to stand outside any
// namespace and before the first use as a column type.
Q_DECLARE_METATYPE(tarnivo::Drawing)

class DrawingChoiceTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A row gives the machine and the user's settings, then what is expected of each step: the
    // drawing chosen, the variables still to be set, and the Chromium flags to add.
    void decides_data()
    {
        QTest::addColumn<QStringList>("drivers"); // behind each render node
        QTest::addColumn<QStringList>("userSet"); // NAME=VALUE
        QTest::addColumn<tarnivo::Drawing>("drawing");
        QTest::addColumn<QStringList>("ourVariables"); // what the program sets
        QTest::addColumn<QString>("userFlags");
        QTest::addColumn<QString>("ourFlags");

        // The full set for software drawing. A row expects fewer where the user has set some of
        // them.
        const QStringList software{"QT_WIDGETS_RHI=0", "QT_QUICK_BACKEND=software", "QT_XCB_GL_INTEGRATION=none"};
        QTest::newRow("no render node") << QStringList() << QStringList() << tarnivo::Drawing::Software << software
                                        << QString() << QStringLiteral("--disable-gpu");
        // A render node alone does not count as a GPU; the driver behind it decides.
        QTest::newRow("software-only driver") << QStringList{"vgem"} << QStringList() << tarnivo::Drawing::Software
                                              << software << QString() << QStringLiteral("--disable-gpu");
        QTest::newRow("real GPU") << QStringList{"i915"} << QStringList() << tarnivo::Drawing::Gpu
                                  << QStringList{"QT_WIDGETS_RHI=1"} << QString() << QString();
        // One real driver is enough, even with a software one listed before it.
        QTest::newRow("a real GPU beside a software one")
            << QStringList{"vgem", "amdgpu"} << QStringList() << tarnivo::Drawing::Gpu
            << QStringList{"QT_WIDGETS_RHI=1"} << QString() << QString();
        QTest::newRow("Mesa asked for software GL")
            << QStringList{"i915"} << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << tarnivo::Drawing::Software << software
            << QString() << QStringLiteral("--disable-gpu");
        // The value counts, not just the presence of the variable: 1 forces software on the same
        // i915, 0 leaves the choice to the driver.
        QTest::newRow("Mesa's software GL turned off")
            << QStringList{"i915"} << QStringList{"LIBGL_ALWAYS_SOFTWARE=0"} << tarnivo::Drawing::Gpu
            << QStringList{"QT_WIDGETS_RHI=1"} << QString() << QString();
        // The user's QT_QUICK_BACKEND settles the choice and is not set again, so two of the three
        // software settings remain.
        QTest::newRow("user asks for software on a GPU")
            << QStringList{"i915"} << QStringList{"QT_QUICK_BACKEND=software"} << tarnivo::Drawing::Software
            << QStringList{"QT_WIDGETS_RHI=0", "QT_XCB_GL_INTEGRATION=none"} << QString()
            << QStringLiteral("--disable-gpu");
        QTest::newRow("user asks for the GPU without a render node")
            << QStringList() << QStringList{"QT_QUICK_BACKEND=rhi"} << tarnivo::Drawing::Gpu
            << QStringList{"QT_WIDGETS_RHI=1"} << QString() << QString();
        // These two variables do not sway the choice, which stays with software for lack of a
        // render node. They are kept, and just the missing third is set.
        QTest::newRow("user's own widget drawing kept")
            << QStringList() << QStringList{"QT_WIDGETS_RHI=1", "QT_XCB_GL_INTEGRATION=xcb_egl"}
            << tarnivo::Drawing::Software << QStringList{"QT_QUICK_BACKEND=software"} << QString()
            << QStringLiteral("--disable-gpu");
        // A GL flag from the user holds back --disable-gpu but changes neither the choice nor the
        // variables.
        QTest::newRow("user's Chromium GL flag kept") << QStringList() << QStringList() << tarnivo::Drawing::Software
                                                      << software << QStringLiteral("--use-gl=egl") << QString();
        QTest::newRow("other user flags do not stop ours")
            << QStringList() << QStringList() << tarnivo::Drawing::Software << software
            << QStringLiteral(R"(--host-resolver-rules="MAP * 127.0.0.1:8080")") << QStringLiteral("--disable-gpu");
        QTest::newRow("user's Chromium GL flag, quoted")
            << QStringList() << QStringList() << tarnivo::Drawing::Software << software
            << QStringLiteral(R"("--use-angle=swiftshader")") << QString();
        QTest::newRow("user's part of the GPU off")
            << QStringList() << QStringList() << tarnivo::Drawing::Software << software
            << QStringLiteral("--disable-gpu-compositing") << QString();
        // Here --use-gl is part of the user-agent's text and not a flag, so --disable-gpu is still
        // added. A plain search through the flags' text would get this wrong.
        QTest::newRow("a GL flag inside a quoted value")
            << QStringList() << QStringList() << tarnivo::Drawing::Software << software
            << QStringLiteral(R"(--user-agent="X --use-gl=egl")") << QStringLiteral("--disable-gpu");
    }

    void decides()
    {
        QFETCH(QStringList, drivers);
        QFETCH(QStringList, userSet);
        QFETCH(tarnivo::Drawing, drawing);
        QFETCH(QStringList, ourVariables);
        QFETCH(QString, userFlags);
        QFETCH(QString, ourFlags);

        // The environment is simulated from the row, so the result does not depend on the
        // variables of the machine running the test.
        const tarnivo::EnvironmentLookup environment = lookupIn(variablesOf(userSet));
        const tarnivo::Drawing chosen = tarnivo::chooseDrawing(fromStrings(drivers), environment);
        QCOMPARE(chosen, drawing);
        // Both later steps get the drawing that was really chosen, as in a chain; the environment
        // is asked again to leave out what the user set.
        QCOMPARE(settingsOf(tarnivo::drawingEnvironment(chosen, environment)), ourVariables);
        QCOMPARE(QString::fromLatin1(tarnivo::drawingChromiumFlags(chosen, tarnivo::ChromiumFlags(userFlags.toUtf8()))),
                 ourFlags);
    }
};

QTEST_APPLESS_MAIN(DrawingChoiceTest)
#include "tst_drawingchoice.moc"
