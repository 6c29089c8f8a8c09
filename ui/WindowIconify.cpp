/*
 * Sends the window manager a request to iconify a visible X11 window and reports whether it was
 * sent.
 */
#include "ui/WindowIconify.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

// Xlib last: its macros (None, Bool, Status ...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace dirdesk {

bool askWindowManagerToIconify(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.windowHandle() || !window.isVisible())
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    if (XIconifyWindow(display, static_cast<Window>(window.winId()), DefaultScreen(display)) == 0)
        return false;
    // Xlib buffers requests; the flush sends this one now. True means sent, not yet carried out.
    XFlush(display);
    return true;
}

} // namespace dirdesk
