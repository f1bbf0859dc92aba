// The views' pages are exposed to assistive technology only while one is active: the tree costs
// every renderer memory of its own.

#include "platform/accessibility/accessibility.h"

#include <QTest>

class AccessibilityFlagsTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagesExposedOnlyToAnActiveAssistiveTechnology()
    {
        QVERIFY(tarnivo::accessibilityChromiumFlags(false).isEmpty());
        QCOMPARE(tarnivo::accessibilityChromiumFlags(true), QByteArray("--force-renderer-accessibility"));
    }
};

QTEST_APPLESS_MAIN(AccessibilityFlagsTest)
#include "tst_accessibilityflags.moc"
