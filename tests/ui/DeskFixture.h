#pragma once
// The two directory windows as the start-up makes them, for in-process tests: created, their creation
// handlers run, paired, on a small directory, with a keyboard-layout adapter that records what it is asked and
// a help viewer of their own.

#include "data/Directory.h"
#include "input/HelpViewer.h"
#include "input/KeyboardLayout.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include <QStringList>

#include <memory>

namespace dirdesk::test {

// Plays a platform whose active layout the test sets; activating a layout makes it the active one.
class RecordingKeyboard final : public KeyboardLayout {
public:
    QString active = QStringLiteral("00000409");
    QStringList activations;

    QString activeLayoutName() const override { return active; }
    void activate(const QString& name) override
    {
        activations << name;
        active = name;
    }
};

struct Desk {
    RecordingKeyboard keyboard;
    HelpViewer help {HelpViewer::applicationHelpFile()};
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    // What the private persons window's creation handler threw (edition A's check without a server), as the
    // start-up would report it; the window is created all the same.
    QString creationError;

    // Creates both windows of the edition over directory and runs their creation handlers.
    Desk(const Edition& edition, Directory& directory, const SearchSettings& search = {});
    ~Desk();

    // Shows the main window as the event loop does and waits until it is active.
    void start();
    // Window 1 (private persons) or 2 (enterprises, through F11), shown and active.
    DirectoryForm* activeWindow(int window);
};

// The words of a help file the tests write into the current directory.
QString testHelpText();

} // namespace dirdesk::test
