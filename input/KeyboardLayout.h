#pragma once
// The program's view of the keyboard layout: the active layout's 8-hex-digit name ("00000409" US English,
// "00000419" Russian) and a way to make a layout active. The windows hold one through their constructors.

#include <QString>

namespace dirdesk {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The active layout's name; empty when the platform cannot say or the layout has no such name.
    virtual QString activeLayoutName() const = 0;
    // Makes the named layout active when one is configured; otherwise nothing happens. Reports nothing.
    virtual void activate(const QString& name) = 0;
};

// Where the platform offers no way to read or switch layouts (offscreen, Wayland).
class NoKeyboardLayout final : public KeyboardLayout {
public:
    QString activeLayoutName() const override { return QString(); }
    void activate(const QString&) override { }
};

} // namespace dirdesk
