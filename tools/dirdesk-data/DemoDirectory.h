#pragma once
// A realistic synthetic directory for demonstrations, tests and benchmarks, the same for the same seed on
// every machine.

#include <QtGlobal>

#include <cstdint>

namespace dirdesk::tooling {

class DirectoryWriter;
class Progress;

struct DemoOptions {
    qint64 persons = 100000; // rows of chast_am, duplicates included
    qint64 enterprises = 20000; // rows of firsttable_am, several per organisation
    std::uint64_t seed = 1;
};

// Writes both tables (beginTable to endTable each); the caller commits. Throws Error from the writer.
void writeDemoDirectory(const DemoOptions& options, DirectoryWriter& writer, Progress& progress);

} // namespace dirdesk::tooling
