#include "startup.h"

#include "mainwindowhandlers.h"
#include "anchoredlayout.h"
#include "application.h"
#include "mainwindowdefinition.h"

namespace tarnivo {

FormWindow &startUp(Application &application)
{
    layout::StartAnchoredLayout();
    application.registerReleaseRoutine(layout::ReleaseAnchoredLayout);
    return application.createStartWindow(mainWindowDefinition(), mainWindowBindings());
}

} // namespace tarnivo
