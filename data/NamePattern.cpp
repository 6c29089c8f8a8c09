/*
 * Splits a LIKE pattern into runs of letters and the gaps around them in one pass over its code
 * points; the prefix queries then read only the first run and the tail.
 */
#include "data/NamePattern.h"

namespace dirdesk {

NamePattern parseNamePattern(const QString& pattern)
{
    NamePattern parsed;
    PatternRun current;
    int skip = 0;
    bool any = false;
    for (uint c : pattern.toUcs4()) {
        if (c == u'%' || c == u'_') {
            // Only the first wildcard after a run closes it; later ones widen the same gap, so
            // ab_%c gives c skipBefore 1 and anyBefore true.
            if (!current.letters.isEmpty()) {
                parsed.runs.push_back(current);
                current = PatternRun {};
                skip = 0;
                any = false;
            }
            if (c == u'%')
                any = true;
            else
                ++skip;
        } else {
            if (current.letters.isEmpty()) {
                current.skipBefore = skip;
                current.anyBefore = any;
            }
            current.letters << c;
        }
    }
    if (!current.letters.isEmpty()) {
        parsed.runs.push_back(current);
        // Still the gap before this last run, which must not count as one after it.
        skip = 0;
        any = false;
    }
    parsed.skipAfter = skip;
    parsed.anyAfter = any;
    return parsed;
}

QString NamePattern::prefix() const
{
    if (runs.empty() || runs.front().skipBefore > 0 || runs.front().anyBefore)
        return QString();
    const QList<uint>& letters = runs.front().letters;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), letters.size());
}

bool NamePattern::prefixOnly() const
{
    // The prefix check turns away %ab%, also a single run with an open end.
    return runs.size() == 1 && !prefix().isEmpty() && openEnd();
}

} // namespace dirdesk
