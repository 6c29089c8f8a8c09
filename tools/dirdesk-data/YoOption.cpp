/*
 * Declares the --yo command-line option and turns its parsed value into a YoLetters choice.
 */
#include "tools/dirdesk-data/YoOption.h"

#include "data/SearchSettings.h"

using namespace Qt::StringLiterals;

namespace dirdesk::tooling {

QCommandLineOption yoLettersOption()
{
    return QCommandLineOption(u"yo"_s, u"same: search structures for ё and е as one letter; exact: apart"_s, u"HOW"_s);
}

std::optional<YoLetters> yoLettersGiven(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // The option carries no default value, so its absence is settled here and parseYoLetters sees
    // only text that was given.
    return parser.isSet(option) ? parseYoLetters(parser.value(option)) : std::optional(YoLetters::Apart);
}

} // namespace dirdesk::tooling
