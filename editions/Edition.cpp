/*
 * Holds the two editions as constants, each built on the first call and then shared by reference
 * for the rest of the run. The type put into settlementShortcuts selects the rule, so no separate
 * flag has to agree with it.
 */
#include "editions/Edition.h"

namespace dirdesk {

const Edition& Edition::a()
{
    static const Edition edition{
        .id = EditionId::A,
        .name = QStringLiteral("A"),
        .settlementShortcuts = PrefixTruncation{
            .prefixes = {QStringLiteral("КОМ"), QStringLiteral("ОСИ")},
            .enterpriseHead = QStringLiteral("___"),
            .tail = QStringLiteral("%"),
        },
        .personsPatterns = PatternVariant::SingleDot,
        .enterprisePatterns = PatternVariant::SingleDot,
        .startupTableCheck = true,
        .layoutColumn = 0,
        .personsWindow = {0, 11, 1023, 730},
        .enterpriseWindow = {1, 0, 1023, 738},
    };
    return edition;
}

const Edition& Edition::b()
{
    static const Edition edition{
        .id = EditionId::B,
        .name = QStringLiteral("B"),
        .settlementShortcuts = ExpansionAndContains{
            .shortForm = QStringLiteral("АМ"),
            .shortExpansion = QStringLiteral("АМУРСК"),
            .prefix = QStringLiteral("АМГ"),
            .prefixExpansion = QStringLiteral("АМГУНЬ"),
            .lead = QStringLiteral("%"),
        },
        .personsPatterns = PatternVariant::RepeatedDot,
        .enterprisePatterns = PatternVariant::SingleDot,
        .startupTableCheck = false,
        .layoutColumn = 1,
        .personsWindow = {0, 0, 1024, 740},
        .enterpriseWindow = {0, 0, 1024, 740},
    };
    return edition;
}

const Edition& Edition::byId(EditionId id)
{
    // Any id other than A gives edition B, so a third edition needs a case here.
    return id == EditionId::A ? a() : b();
}

const Edition* Edition::byName(const QString& name)
{
    if (name.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0)
        return &a();
    if (name.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0)
        return &b();
    // Callers must test for null before using the result.
    return nullptr;
}

} // namespace dirdesk
