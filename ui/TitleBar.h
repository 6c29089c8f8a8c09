#pragma once
// An empty window title that stays empty: on X11 Qt writes the program's name into the title bar of a window
// whose title is empty, which a box meant to have a blank title bar must not show.

class QWidget;

namespace dirdesk {

// Creates the window's native window if need be and clears its title there; nothing on other platforms.
void keepTitleBarEmpty(QWidget& window);

} // namespace dirdesk
