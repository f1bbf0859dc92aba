#pragma once
// A QtTest main for tests of the real windows: the program's own runtime makes the application
// object, with the environment Qt WebEngine needs, before the test object runs.

#include "platform/application.h"

#include <QTest>

#define TARNIVO_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        tarnivo::Application application(argc, argv);                                             \
        TestObject test(application);                                                             \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
