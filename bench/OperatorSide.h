#pragma once
// The operator side of the benchmark: a search in a real window (offscreen), from the search fields to the
// detail panel filled, as Enter runs it; the program's start-up time to a visible window; and its resident
// memory with a result of a million rows open.

#include "bench/SearchMix.h"
#include "data/Directory.h"

#include <QString>

#include <map>
#include <memory>

namespace dirdesk {
class DirectoryForm;
}

namespace dirdesk::bench {

class OperatorSide {
public:
    // yo: how the windows' searches compare ё and е ([search] yo=).
    explicit OperatorSide(Directory& directory, YoLetters yo = YoLetters::Apart);
    ~OperatorSide();

    // The median time of Button2Click of the entry's window, with the events it leaves handled.
    double median(const MixEntry& entry, int repeat);
    // One search as Enter runs it, from the fields filled to the detail panel: its time in ms. Throws Error.
    double once(const MixEntry& entry);
    // Opens, and shows, every window the entries search in: what a desk has done long before its first call.
    void openWindows(const std::vector<MixEntry>& entries);

private:
    DirectoryForm& window(const MixEntry& entry);
    // The entry's window with its search fields filled as the operator typed them.
    DirectoryForm& filled(const MixEntry& entry);

    Directory& m_directory;
    YoLetters m_yo;
    std::map<std::pair<int, int>, std::unique_ptr<DirectoryForm>> m_windows;
};

// Runs dirdesk-b on its own Xvfb in the directory and times it until its window is visible; a text.
QString measureStartup(const QString& dir);
// Runs this benchmark as a child that opens the private persons window, searches with every field empty and
// reports its resident memory; a text.
QString measureMemory(const char* self, const QString& dir);
// The child's side of measureMemory; prints the figures.
int probeMemory(const QString& dir);

} // namespace dirdesk::bench
