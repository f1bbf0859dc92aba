#pragma once
// The program started inside a test function as its main() starts it: the application object,
// with the program's name alone on its command line, then the main window. For the tests whose
// scenario ends the program: one application a process, made where the scenario runs.

#include "app/application.h"

namespace tarnivo {
class FormWindow;
}

namespace tarnivo::testing {

class StartedProgram final
{
public:
    StartedProgram();
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;

    Application &application() { return m_application; }
    FormWindow &window() { return m_window; }

private:
    // The application object keeps a reference to the count: these live as long as it does.
    int m_argc = 1;
    char m_name[8] = "tarnivo";
    char *m_argv[2] = {m_name, nullptr};
    Application m_application;
    FormWindow &m_window;
};

} // namespace tarnivo::testing
