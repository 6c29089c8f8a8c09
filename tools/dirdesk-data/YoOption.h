#pragma once
// The option of the commands that build search structures: --yo same builds them for desks whose searches take ё
// and е as one letter ([search] yo=same), --yo exact (the default) for desks that keep them apart.

#include "search/SearchQuery.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

namespace dirdesk::tooling {

QCommandLineOption yoLettersOption();

// The letters the option asks for (apart when it is not given); nothing for a value it does not know.
std::optional<YoLetters> yoLettersGiven(const QCommandLineParser& parser, const QCommandLineOption& option);

// What a command's usage says when the value is not known.
inline const char* yoLettersProblem()
{
    return "--yo must be same (ё and е as one letter) or exact (apart)";
}

} // namespace dirdesk::tooling
