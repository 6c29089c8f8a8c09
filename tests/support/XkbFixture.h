#pragma once
// The keyboard layouts of the X server that the Xvfb fixture started, read and set directly through XKB, so that
// the desk's own keyboard-layout adapter is never checked against itself.

namespace dirdesk::test {

// Points this process at the fixture's X server (DISPLAY, XAUTHORITY) before the application object connects to
// it; without a server it runs offscreen, and the X11 tests skip.
void useFixtureDisplay();

// The group the server has locked, -1 when it cannot tell.
int lockedGroup();
void lockGroup(int group);

} // namespace dirdesk::test
