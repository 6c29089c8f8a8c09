#pragma once
// The frame the window manager draws around a window, as it says now. Qt learns of a new frame some time after
// the window manager has drawn it (a window leaving the maximized state keeps the maximized frame in Qt's eyes
// for a while), so a window that must stand on a place that includes its frame asks the window manager itself.

#include <QMargins>

class QWidget;

namespace dirdesk {

// On X11 the window manager's _NET_FRAME_EXTENTS of the window; elsewhere, or without that property, what Qt
// knows of the frame.
QMargins windowFrame(QWidget& window);

} // namespace dirdesk
