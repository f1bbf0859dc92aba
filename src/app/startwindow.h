#pragma once
// The start up to the main window, in order: the anchored layout's lists, its release routine,
// the engine file read and its engines put in effect, then the main window made with their
// captions, shown, with its creation handler run. What is wrong with the engine file is told once
// the message loop runs. The message loop and the end follow in Application::run().

namespace tarnivo {

class Application;
class FormWindow;

FormWindow &startUp(Application &application);

} // namespace tarnivo
