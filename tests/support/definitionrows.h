#pragma once
// Looking up the rows of a window definition, and the main window as start-up makes it without an
// engine file.

#include "app/mainwindowhandlers.h"
#include "runtime/windowdefinition.h"
#include "search/enginetable.h"

#include <QRect>

#include <string_view>

namespace tarnivo::testing {

// The main window's definition and bindings with the defined engines' captions.
inline const MainWindowMaking &definedMainWindow()
{
    static const MainWindowMaking making(search::definedEngines());
    return making;
}

// The row of the control named `name`, or nullptr.
inline const ControlDefinition *definitionRow(const WindowDefinition &definition, std::string_view name)
{
    for (const ControlDefinition &control : definition.controls)
        if (control.name == name)
            return &control;
    return nullptr;
}

// Where the row of `name` puts its control in its parent, or an empty rectangle for no such row.
inline QRect definedRect(const WindowDefinition &definition, std::string_view name)
{
    const ControlDefinition *control = definitionRow(definition, name);
    return control ? QRect(control->left, control->top, control->width, control->height) : QRect();
}

} // namespace tarnivo::testing
