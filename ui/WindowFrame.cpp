/*
 * Reads a window's frame widths from the window manager's property on X11 and falls back to Qt's
 * margins whenever a step on the way fails.
 */
#include "ui/WindowFrame.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

// Xlib last: its macros (None, Bool, Status ...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace dirdesk {

QMargins windowFrame(QWidget& window)
{
    const QMargins known = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.windowHandle())
        return known;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return known;
    // True asks only for an existing atom: 0 means no client of this display has ever named the
    // property.
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (extents == 0)
        return known;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, static_cast<Window>(window.winId()), extents, 0, 4, False,
        XA_CARDINAL, &type, &format, &count, &left, &data);
    QMargins frame = known;
    // Type, format and count are all checked before the four values are read. QMargins takes left,
    // top, right, bottom, so 2, 3, 24, 4 becomes QMargins(2, 24, 3, 4).
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
        // left, right, top, bottom; Xlib hands 32-bit items over as longs.
        const auto* values = reinterpret_cast<const long*>(data);
        frame = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    // Xlib allocated the buffer, so it is freed even when its contents were not accepted.
    if (data)
        XFree(data);
    return frame;
}

} // namespace dirdesk
