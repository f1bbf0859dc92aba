// Tarnivo: nine search engines side by side in one window.

#include "app/application.h"
#include "app/startwindow.h"

int main(int argc, char **argv)
{
    tarnivo::Application application(argc, argv);
    tarnivo::startUp(application);
    return application.run();
}
