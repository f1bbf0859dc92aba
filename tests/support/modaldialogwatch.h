#pragma once
// Answers the program's modal dialogs for a test, as a user would: every few milliseconds it
// looks for the active modal widget of the type asked for, shown, and hands it to the test, the
// first one only (then it stops) or each one that shows until it is stopped or destroyed. Started
// before the command that opens the dialog, whose run of the dialog's loop it answers.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tarnivo::testing {

template <typename Dialog>
class ModalDialogWatch final
{
public:
    enum Answers { First, Each };

    void start(std::function<void(Dialog *)> answer, Answers answers = First)
    {
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, answer = std::move(answer), answers] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (answers == First)
                m_timer.stop();
            answer(dialog);
        });
        m_timer.start(10);
    }

    void stop() { m_timer.stop(); }
    // Still looking: no dialog answered yet, or each one answered.
    bool isActive() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace tarnivo::testing
