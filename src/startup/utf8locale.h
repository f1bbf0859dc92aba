#pragma once
// The program's own character type is UTF-8, whatever locale the user runs it in: Qt needs one,
// and would otherwise switch to C.UTF-8 itself and say so on the terminal at every start (Qt 6.8
// does under LANG=C too). The messages and the rest of the locale stay the user's, and programs the
// program starts get the environment as the user started it.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <utility>

namespace tarnivo {

// What to set (an empty value: unset) in an environment so that its character type is UTF-8 and
// everything else of its locale stays as it was; nothing where it already is UTF-8.
QList<std::pair<QByteArray, QByteArray>> utf8CharacterTypeChanges(const QProcessEnvironment &environment);

// Makes those changes in the program's own environment; before the application object exists.
void setUpUtf8CharacterType();

} // namespace tarnivo
