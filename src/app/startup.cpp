#include "app/startup.h"

#include "app/application.h"
#include "app/mainwindowhandlers.h"
#include "layout/anchoredlayout.h"
#include "ui/mainwindowdefinition.h"

namespace tarnivo {

FormWindow &startUp(Application &application)
{
    layout::StartAnchoredLayout();
    application.registerReleaseRoutine(layout::ReleaseAnchoredLayout);
    return application.createStartWindow(mainWindowDefinition(), mainWindowBindings());
}

} // namespace tarnivo
