/*
 * Chooses the XKB adapter only when the application runs on xcb and yields a display; each other
 * case gets the inert adapter, so callers receive an object either way.
 */
#include "input/PlatformKeyboardLayout.h"

#include "input/X11KeyboardLayout.h"

#include <QGuiApplication>

namespace dirdesk {

std::unique_ptr<KeyboardLayout> createKeyboardLayout()
{
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (_XDisplay* display = x11->display())
                return std::make_unique<X11KeyboardLayout>(display);
        }
    }
    return std::make_unique<NoKeyboardLayout>();
}

} // namespace dirdesk
