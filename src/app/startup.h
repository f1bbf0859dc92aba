#pragma once
// Start-up, in order: the anchored layout's lists, its release routine, then the main window,
// shown, with its creation handler run. The message loop and the end follow in Application::run().

namespace tarnivo {

class Application;
class FormWindow;

FormWindow &startUp(Application &application);

} // namespace tarnivo
