/*
 * Constructs the application first, then the window started on it.
 */
#include "startedprogram.h"

#include "app/startwindow.h"

namespace tarnivo::testing {

StartedProgram::StartedProgram() : m_application(m_argc, m_argv), m_window(startUp(m_application)) { }

} // namespace tarnivo::testing
