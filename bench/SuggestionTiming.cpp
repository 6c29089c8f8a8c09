/*
 * Times how long it takes to offer names near a few misspelled surnames and puts the result in one
 * report line. The very first lookup is timed apart from the rest, so its extra cost stays out of
 * the median, which is taken over repeated rounds of the same surnames.
 */
#include "bench/SuggestionTiming.h"

#include "bench/Timing.h"
#include "data/NameSuggestions.h"
#include "editions/Edition.h"
#include "search/DirectorySearch.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace dirdesk::bench {

namespace {

double suggestOnce(Directory& directory, const QString& typed, YoLetters yo)
{
    // Builds the count statement for one candidate name, with the same letter comparison as the
    // run; it does not execute it.
    const auto countWith = [&](const QString& text) {
        ConditionBuilder conditions(Edition::a().patternsFor(DirectoryWindow::Persons));
        return buildPersonsSearch({.name = text}, Edition::a(), conditions, yo).count;
    };
    QElapsedTimer timer;
    timer.start();
    const std::vector<NameSuggestion> offered = suggestNames(directory, DirectoryTable::Persons, typed, countWith);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (offered.empty())
        qWarning("no suggestion for %s", qUtf8Printable(typed));
    return elapsed;
}

} // namespace

QString suggestionTiming(Directory& directory, int repeat, YoLetters yo)
{
    const QStringList typed {u"иваноф"_s, u"кузнецоф"_s, u"ивонов"_s, u"сидароф"_s, u"тканенко"_s};
    const double first = suggestOnce(directory, typed.first(), yo);
    // With a repeat of 7 the five names give 35 samples, and the median is the 18th smallest.
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        for (const QString& name : typed)
            times.push_back(suggestOnce(directory, name, yo));
    }
    return u"suggestions after a misspelled surname (%1): median %2 ms, the first of a session %3 ms"_s.arg(
        typed.join(u", "_s), QString::number(median(times), 'f', 1), QString::number(first, 'f', 1));
}

} // namespace dirdesk::bench
