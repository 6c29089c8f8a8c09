#pragma once
// How long a desk takes, once a misspelled surname has found nothing, to offer the names near it with their counts.

#include "data/Directory.h"

#include <QString>

namespace dirdesk::bench {

// A line for the report: the median over a few misspelled common surnames, and the first of a session, which also
// reads the directory's list of first words.
QString suggestionTiming(Directory& directory, int repeat, YoLetters yo = YoLetters::Apart);

} // namespace dirdesk::bench
