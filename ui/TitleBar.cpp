#include "ui/TitleBar.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib last: its macros (None, Bool, Status ...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace dirdesk {

void keepTitleBarEmpty(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    // The native window exists from here on; Qt sets its title only when it is created or the title changes.
    const auto id = static_cast<Window>(window.winId());
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const unsigned char empty[1] = {0};
    XChangeProperty(display, id, netName, utf8, 8, PropModeReplace, empty, 0);
    XChangeProperty(display, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace, empty, 0);
    XFlush(display);
}

} // namespace dirdesk
