#pragma once
// The key commands of the two directory windows, as the key-release handlers look them up: the help test on
// the key's code and the Ctrl flag, and one action per key code whatever the modifiers.

#include "editions/Edition.h"

#include <QString>
#include <QStringView>
#include <Qt>

namespace dirdesk {

// The numbers the command tables and the help test know the keys by. The help test compares the number written
// in decimal ("112ctrl" for Ctrl+F1), so each key has one fixed number, whatever Qt calls it.
namespace vk {
constexpr int Tab = 9;
constexpr int Escape = 27;
constexpr int Up = 38;
constexpr int Down = 40;
constexpr int F1 = 112;
constexpr int F11 = 122;
} // namespace vk

// The code of a Qt key; 0 for a key that has none.
int virtualKeyCode(int qtKey);

// The text the help test compares with "112ctrl": the code in decimal, "ctrl" appended when Ctrl is held.
QString helpTestText(int virtualKey, Qt::KeyboardModifiers modifiers);
bool asksForHelp(int virtualKey, Qt::KeyboardModifiers modifiers);

struct KeyCommand {
    enum class Kind { None, ClearFields, RefreshDetails, Focus, ShowOtherWindow };
    Kind kind = Kind::None;
    QStringView field = {}; // the control that Focus puts the keyboard focus into

    bool operator==(const KeyCommand&) const = default;
};

// What a released key does in a window; the modifiers play no part.
KeyCommand keyCommand(DirectoryWindow window, int virtualKey);

} // namespace dirdesk
