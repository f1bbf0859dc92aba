// The program's own character type is UTF-8 in every locale, the rest of the locale as the user set
// it: Qt says nothing about switching it then.

#include "startup/utf8locale.h"

#include <QTest>

using Changes = QList<std::pair<QByteArray, QByteArray>>;

// Every row builds its own environment object, so the test neither reads nor sets the process's
// variables. An empty change list means the row's locale must be left alone.
class Utf8LocaleTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changes_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<Changes>("changes");
        const Changes toUtf8{{"LC_CTYPE", "C.UTF-8"}};
        QTest::newRow("no locale at all") << QStringList{} << toUtf8;
        QTest::newRow("LANG=C") << QStringList{"LANG=C"} << toUtf8;
        QTest::newRow("LANG=POSIX") << QStringList{"LANG=POSIX"} << toUtf8;
        QTest::newRow("a Chinese GB18030 locale") << QStringList{"LANG=zh_CN.GB18030"} << toUtf8;
        QTest::newRow("zh_CN.UTF-8") << QStringList{"LANG=zh_CN.UTF-8"} << Changes{};
        QTest::newRow("spelt utf8") << QStringList{"LANG=zh_CN.utf8"} << Changes{};
        QTest::newRow("with a modifier") << QStringList{"LANG=sr_RS.UTF-8@latin"} << Changes{};
        // LC_CTYPE outranks LANG for the character type: here it makes LANG=C harmless, while in
        // the next row LC_CTYPE=C hides a UTF-8 LANG and has to be replaced.
        QTest::newRow("a UTF-8 character type of the user's")
            << QStringList{"LANG=C", "LC_CTYPE=zh_CN.UTF-8"} << Changes{};
        QTest::newRow("LC_CTYPE=C under a UTF-8 LANG") << QStringList{"LANG=zh_CN.UTF-8", "LC_CTYPE=C"} << toUtf8;
        // LC_ALL outranks LC_CTYPE, so it must be emptied before C.UTF-8 can count. Its C moves to
        // LANG to keep the other categories as they were, and LC_TIME is emptied because de_DE,
        // masked until now, would otherwise take effect.
        QTest::newRow("LC_ALL=C over a UTF-8 LANG")
            << QStringList{"LANG=zh_CN.UTF-8", "LC_ALL=C", "LC_TIME=de_DE.UTF-8"}
            << Changes{{"LC_ALL", {}}, {"LC_TIME", {}}, {"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}};
        QTest::newRow("LC_ALL UTF-8 over LANG=C") << QStringList{"LANG=C", "LC_ALL=zh_CN.UTF-8"} << Changes{};
    }

    void changes()
    {
        QFETCH(QStringList, variables);
        QFETCH(Changes, changes);
        QProcessEnvironment environment;
        for (const QString &variable : std::as_const(variables))
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        // Lists compare element by element, so the order of the changes matters too.
        QCOMPARE(tarnivo::utf8CharacterTypeChanges(environment), changes);
    }
};

QTEST_GUILESS_MAIN(Utf8LocaleTest)
#include "tst_utf8locale.moc"
