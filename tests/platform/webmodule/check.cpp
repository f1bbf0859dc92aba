// Asks for the web views' library as the program does, from beside this executable, and says on
// its output whether it came: "loaded" or "none".

#include "platform/controls/webmodule.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::puts(tarnivo::webModule() ? "loaded" : "none");
    return 0;
}
