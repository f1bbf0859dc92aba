// Tarnivo: nine search engines side by side in one window.

#include "app/mainwindowhandlers.h"
#include "platform/application.h"
#include "ui/mainwindowdefinition.h"

int main(int argc, char **argv)
{
    tarnivo::Application application(argc, argv);
    application.createStartWindow(tarnivo::mainWindowDefinition(), tarnivo::mainWindowBindings());
    return application.run();
}
