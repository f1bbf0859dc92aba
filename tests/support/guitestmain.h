#pragma once
// A QtTest main for tests of the real windows: the program's own runtime makes the application
// object, with the environment Qt WebEngine needs, before the test object runs.

#include "recordinghttpserver.h"

#include "app/application.h"
#include "startup/chromiumflags.h"

#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace tarnivo::testing {

// Maps every host onto `port` in the Chromium flags, after the user's: Qt WebEngine reads them
// once, when the application object is made, so before that.
inline void mapEveryHostOnto(const ReservedPort &port)
{
    if (!port.isValid())
        qFatal("no port on 127.0.0.1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            combinedChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), hostResolverRulesFlags(port.port())));
}

// A home folder of the test's own, empty at the start, with XDG's folders and the download folder
// found under it: what the program writes there, and where it starts a save, is the test's to see.
// Before the application object.
class OwnHome final
{
public:
    OwnHome()
    {
        if (!m_folder.isValid())
            qFatal("no temporary folder");
        qputenv("HOME", m_folder.path().toLocal8Bit());
        for (const char *variable :
             {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_DOWNLOAD_DIR"})
            qunsetenv(variable);
    }

    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

// Every file under the folder, hidden ones too: what the program wrote in a home folder.
inline QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << entries.next();
    return files;
}

} // namespace tarnivo::testing

// For tests on the wire: Qt WebEngine reads its Chromium flags once, when the application object
// is made, so the recording server's port is taken first and every host mapped onto it before
// that. The test object gets the application and the port.
#define TARNIVO_WIRE_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        tarnivo::testing::ReservedPort port;                                                                           \
        tarnivo::testing::mapEveryHostOnto(port);                                                                      \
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
