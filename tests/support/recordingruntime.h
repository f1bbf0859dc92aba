#pragma once
// A RuntimeServices for tests: it writes down every call as one readable line, in call order, and
// holds the property values that the calls set or that a test gives it beforehand.
//
// Lines, with texts shown as UTF-8 and the window itself (the empty unit name) as "(window)":
//   read <unit> <property>              intProperty, textProperty
//   set <unit> <property> <value>       setIntProperty, setTextProperty
//   status <bar> <part> <text>          setStatusPartText
//   command <view> <code>               viewCommand
//   shell open <target>                 shellOpen
//   message <title> | <text>            showMessage
//   handle <unit>                       windowHandle
//   modal <title>                       showModal
//   destroy window                      destroyWindow
// such as "set 广告 Address http://www.lumeca.com/gg/so1.htm" or "read 编辑框1 Content".

#include "runtime/runtimeservices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace tarnivo::testing {

QString propertyName(Property property);
QString unitName(std::string_view unit);

class RecordingRuntime final : public RuntimeServices
{
public:
    int intProperty(std::string_view unit, Property property) override;
    Text textProperty(std::string_view unit, Property property) override;
    void setIntProperty(std::string_view unit, Property property, int value) override;
    void setTextProperty(std::string_view unit, Property property, const Text &value) override;
    void setStatusPartText(std::string_view statusBar, int part, const Text &text) override;
    void viewCommand(std::string_view view, ViewCommand command) override;
    void shellOpen(const Text &target) override;
    void showMessage(const Text &title, const Text &text) override;
    win::HWND windowHandle(std::string_view unit) override;
    void showModal(const WindowDefinition &definition, std::span<const EventBinding> bindings) override;
    void destroyWindow() override;

    const QStringList &calls() const { return m_calls; }
    // The lines so far; the record starts empty again.
    QStringList takeCalls();

    // Values a test gives or checks; these calls are not recorded. Unknown values read as 0 and
    // as the empty text.
    void setIntValue(std::string_view unit, Property property, int value);
    void setTextValue(std::string_view unit, Property property, const Text &value);
    int intValue(std::string_view unit, Property property) const;
    Text textValue(std::string_view unit, Property property) const;
    // The next reads of the property give these texts, one each, in order; each becomes the held
    // value as it is read.
    void queueTexts(std::string_view unit, Property property, const QList<Text> &values);
    void setWindowHandle(std::string_view unit, win::HWND handle);

    // Runs inside showModal after its line is written, as the modal window's event loop would: a
    // test can run the window's handlers here.
    std::function<void(const WindowDefinition &, std::span<const EventBinding>)> onShowModal;

private:
    using Key = std::pair<std::string, Property>;
    static Key key(std::string_view unit, Property property) { return {std::string(unit), property}; }

    QStringList m_calls;
    std::map<Key, int> m_ints;
    std::map<Key, Text> m_texts;
    std::map<Key, std::deque<Text>> m_queuedTexts;
    std::map<std::string, win::HWND> m_handles;
};

} // namespace tarnivo::testing
