#pragma once
// The program's start-up, the same in both editions: the single-instance guard, the application object, the
// help file, the private persons window and then the enterprise window, and the event loop.

#include "editions/Edition.h"
#include "ui/MessageBoxes.h"

namespace dirdesk {

// The box a second copy shows before it ends.
MessageBoxRequest refusalBox();

// Runs the desk until its main window closes; 0 also when another copy already runs.
int runDesk(int& argc, char** argv, const Edition& edition);

} // namespace dirdesk
