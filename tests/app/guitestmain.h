#pragma once
// A QtTest main for tests of the real windows: the program's own runtime makes the application
// object, with the environment Qt WebEngine needs, before the test object runs.

#include "app/application.h"
#include "startup/chromiumflags.h"

#include <QTest>

// For tests on the wire: Qt WebEngine reads its Chromium flags once, when the application object
// is made, so the recording server's port is taken first and every host mapped onto it before
// that. The test object gets the application and the port.
#define TARNIVO_WIRE_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        tarnivo::testing::ReservedPort port;                                                                           \
        if (!port.isValid())                                                                                           \
            qFatal("no port on 127.0.0.1");                                                                            \
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",                                                                          \
                tarnivo::combinedChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),                                  \
                                               tarnivo::testing::hostResolverRulesFlags(port.port())));                \
        tarnivo::Application application(argc, argv);                                                                  \
        TestObject test(application, port);                                                                            \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

#define TARNIVO_GUI_TEST_MAIN(TestObject)                                                                              \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        tarnivo::Application application(argc, argv);                                                                  \
        TestObject test(application);                                                                                  \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
