#pragma once
// Picks the keyboard-layout adapter for the platform the application runs on.

#include "input/KeyboardLayout.h"

#include <memory>

namespace dirdesk {

// XKB on an X server (the xcb platform); the adapter that does nothing everywhere else. Call it after the
// QGuiApplication exists.
std::unique_ptr<KeyboardLayout> createKeyboardLayout();

} // namespace dirdesk
