#pragma once
// A LIKE pattern over a lowered name read as runs of letters with the wildcards between them. The planner asks
// it for the prefix that an index range answers; the name index walks its runs and gaps in the posting lists.

#include <QList>
#include <QString>

#include <vector>

namespace dirdesk {

struct PatternRun {
    QList<uint> letters; // code points, no wildcard among them
    int skipBefore = 0; // letters of any kind (_) between the run before it (or the start) and this one
    bool anyBefore = false; // a % among them: the gap may be longer
};

struct NamePattern {
    std::vector<PatternRun> runs;
    int skipAfter = 0; // _ after the last run
    bool anyAfter = false; // a % after the last run

    // The letters before the first wildcard; empty when the pattern starts with one.
    QString prefix() const;
    // The prefix and then % alone.
    bool prefixOnly() const;
    // Ends in % alone, so that what follows the last run does not matter.
    bool openEnd() const { return anyAfter && skipAfter == 0; }
};

NamePattern parseNamePattern(const QString& pattern);

} // namespace dirdesk
