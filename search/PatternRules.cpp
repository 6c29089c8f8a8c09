/*
 * Turns an operator's dots into a LIKE pattern that ends in "%". SingleDot takes at most one dot
 * off each end, the other variant the whole run. Inner dots become "%", and a dot taken off the
 * front leaves a leading one.
 */
#include "search/PatternRules.h"

namespace dirdesk {

namespace {

const QChar kDot = QLatin1Char('.');
const QLatin1String kAny("%");

} // namespace

std::optional<QString> likePattern(const QString& text, PatternVariant variant, bool fixedHead)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    QString lead;
    if (variant == PatternVariant::SingleDot) {
        if (begin < end && text.at(begin) == kDot) {
            ++begin;
            lead = kAny;
        }
        if (begin < end && text.at(end - 1) == kDot)
            --end;
    } else {
        if (begin < end && text.at(begin) == kDot)
            lead = kAny;
        while (begin < end && text.at(begin) == kDot)
            ++begin;
        while (begin < end && text.at(end - 1) == kDot)
            --end;
    }

    QString body = text.mid(begin, end - begin);
    if (!text.isEmpty() && text.count(kDot) == text.size())
        return std::nullopt;
    // With ".ab.c." the body is "ab.c" here, so the pattern becomes "%ab%c%", or "%%ab%c%" with
    // fixedHead.
    body.replace(kDot, kAny);

    QString pattern;
    pattern.reserve(body.size() + 3);
    if (fixedHead)
        pattern += kAny;
    pattern += lead;
    pattern += body;
    pattern += kAny;
    return pattern;
}

} // namespace dirdesk
