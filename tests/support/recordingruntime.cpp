/*
 * Stands in for the runtime by writing each operation as a line of text into m_calls and serving
 * property values from maps. Code under test goes through the property, command and window
 * methods, which record; a test prepares and inspects state through setIntValue, setTextValue,
 * queueTexts, setWindowHandle and the value getters, which do not. Both sides share the same maps,
 * so a value set by one is read by the other. takeCalls hands over the lines in call order.
 */
#include "recordingruntime.h"

#include "runtime/text.h"

namespace tarnivo::testing {

using namespace Qt::StringLiterals;

QString propertyName(Property property)
{
    switch (property) {
    case Property::CurrentTab: return QStringLiteral("CurrentTab");
    case Property::Content: return QStringLiteral("Content");
    case Property::Address: return QStringLiteral("Address");
    case Property::Caption: return QStringLiteral("Caption");
    case Property::Visible: return QStringLiteral("Visible");
    case Property::Disabled: return QStringLiteral("Disabled");
    case Property::Period: return QStringLiteral("Period");
    }
    // Reached only for a value without a case above, which then shows up in the record as its
    // number.
    return u"Property "_s + QString::number(static_cast<int>(property));
}

QString unitName(std::string_view unit)
{
    // The empty unit name stands for the window itself and gets a visible label in the record.
    return unit.empty() ? QStringLiteral("(window)") : qs(unit);
}

int RecordingRuntime::intProperty(std::string_view unit, Property property)
{
    m_calls << u"read "_s + unitName(unit) + u' ' + propertyName(property);
    return intValue(unit, property);
}

// A queued text, if there is one, first becomes the stored value, so the last one stays in force
// when the queue runs out: with "a" and "b" queued, three reads give "a", "b", "b". A text set in
// between is replaced by the next queued one.
Text RecordingRuntime::textProperty(std::string_view unit, Property property)
{
    m_calls << u"read "_s + unitName(unit) + u' ' + propertyName(property);
    const auto queued = m_queuedTexts.find(key(unit, property));
    if (queued != m_queuedTexts.end() && !queued->second.empty()) {
        m_texts[key(unit, property)] = queued->second.front();
        queued->second.pop_front();
    }
    return textValue(unit, property);
}

void RecordingRuntime::setIntProperty(std::string_view unit, Property property, int value)
{
    m_calls << u"set "_s + unitName(unit) + u' ' + propertyName(property) + u' ' + QString::number(value);
    setIntValue(unit, property, value);
}

void RecordingRuntime::setTextProperty(std::string_view unit, Property property, const Text &value)
{
    m_calls << u"set "_s + unitName(unit) + u' ' + propertyName(property) + u' ' + fromText(value);
    setTextValue(unit, property, value);
}

// Only recorded: the text is not stored and cannot be read back as a property.
void RecordingRuntime::setStatusPartText(std::string_view statusBar, int part, const Text &text)
{
    m_calls << u"status "_s + unitName(statusBar) + u' ' + QString::number(part) + u' ' + fromText(text);
}

void RecordingRuntime::viewCommand(std::string_view view, ViewCommand command)
{
    // The command appears as its enumerator's number, so expected lines depend on the order of
    // ViewCommand.
    m_calls << u"command "_s + unitName(view) + u' ' + QString::number(static_cast<int>(command));
}

void RecordingRuntime::shellOpen(const Text &target)
{
    m_calls << u"shell open "_s + fromText(target);
}

void RecordingRuntime::showMessage(const Text &title, const Text &text)
{
    m_calls << u"message "_s + fromText(title) + u" | "_s + fromText(text);
}

win::HWND RecordingRuntime::windowHandle(std::string_view unit)
{
    m_calls << u"handle "_s + unitName(unit);
    const auto found = m_handles.find(std::string(unit));
    // A unit without a handle set beforehand gives null.
    return found == m_handles.end() ? nullptr : found->second;
}

void RecordingRuntime::showModal(const WindowDefinition &definition, std::span<const EventBinding> bindings)
{
    // Recorded before the hook runs, so calls made inside it follow this line. Without a hook the
    // method returns at once.
    m_calls << u"modal "_s + qs(definition.title);
    if (onShowModal)
        onShowModal(definition, bindings);
}

void RecordingRuntime::destroyWindow()
{
    m_calls << u"destroy window"_s;
}

QStringList RecordingRuntime::takeCalls()
{
    // Leaves the list empty, so the next call returns only what was recorded since.
    return std::exchange(m_calls, {});
}

void RecordingRuntime::setIntValue(std::string_view unit, Property property, int value)
{
    m_ints[key(unit, property)] = value;
}

void RecordingRuntime::setTextValue(std::string_view unit, Property property, const Text &value)
{
    m_texts[key(unit, property)] = value;
}

// A property that was not set reads as 0; textValue likewise gives an empty Text.
int RecordingRuntime::intValue(std::string_view unit, Property property) const
{
    const auto found = m_ints.find(key(unit, property));
    return found == m_ints.end() ? 0 : found->second;
}

// Looks at the stored value only and takes nothing from the queue, so checking a value does not
// disturb later reads.
Text RecordingRuntime::textValue(std::string_view unit, Property property) const
{
    const auto found = m_texts.find(key(unit, property));
    return found == m_texts.end() ? Text() : found->second;
}

void RecordingRuntime::queueTexts(std::string_view unit, Property property, const QList<Text> &values)
{
    auto &queue = m_queuedTexts[key(unit, property)];
    // Appends, so texts queued earlier are still served first.
    queue.insert(queue.end(), values.begin(), values.end());
}

void RecordingRuntime::setWindowHandle(std::string_view unit, win::HWND handle)
{
    m_handles[std::string(unit)] = handle;
}

} // namespace tarnivo::testing
