#pragma once
// Taking a window down to the taskbar through the window manager itself. Qt's own minimize on X11 first takes
// back and re-applies the window's other states (maximized), and a window manager that is busy may carry out the
// re-applied maximize after the iconify, which brings the window back up. The ICCCM request asks for the iconify
// alone; the window's state follows when the window manager has carried it out.

class QWidget;

namespace dirdesk {

// On X11, sends the window manager the request to iconify the window and returns true; elsewhere, or for a
// window not yet on the screen, returns false and leaves the minimize to the caller.
bool askWindowManagerToIconify(QWidget& window);

} // namespace dirdesk
