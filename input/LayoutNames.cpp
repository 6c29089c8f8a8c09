/*
 * Matches X layout groups with 8-digit layout names through one constant table, in both
 * directions. parseXkbLayouts turns the server's two comma-separated lists into groups whose
 * position is the group number. layoutNameForXkb looks up the name of one group, and
 * groupForLayoutName runs that lookup over the groups to find a wanted name, falling back to the
 * language. The order of the table matters for this fallback, because it takes the first entry
 * that carries the language.
 */
#include "input/LayoutNames.h"

#include <QStringList>

#include <array>

namespace dirdesk {

namespace {

// Several entries may share a name, as ru and ru(winkeys) do with "00000419"; whichever of them is
// configured first is then the group found.
struct KnownLayout {
    const char* layout;
    const char* variant; // "" for the basic form
    const char* name;
};

// The layouts of the languages an inquiry desk meets, each under the name its own keyboard layout goes by.
// The first entry of a language is its basic layout.
constexpr std::array kKnownLayouts {
    KnownLayout {"us", "", "00000409"},
    KnownLayout {"us", "dvorak", "00010409"},
    KnownLayout {"us", "intl", "00020409"},
    KnownLayout {"us", "dvorak-l", "00030409"},
    KnownLayout {"us", "dvorak-r", "00040409"},
    KnownLayout {"ru", "", "00000419"},
    KnownLayout {"ru", "winkeys", "00000419"},
    KnownLayout {"ru", "typewriter", "00010419"},
    KnownLayout {"ua", "", "00000422"},
    KnownLayout {"ua", "winkeys", "00000422"},
    KnownLayout {"by", "", "00000423"},
    KnownLayout {"kz", "", "0000043F"},
    KnownLayout {"kg", "", "00000440"},
    KnownLayout {"uz", "", "00000843"},
    KnownLayout {"tj", "", "00000428"},
    KnownLayout {"tm", "", "00000442"},
    KnownLayout {"mn", "", "00000450"},
    KnownLayout {"az", "", "0000042C"},
    KnownLayout {"am", "", "0000042B"},
    KnownLayout {"ge", "", "00000437"},
    KnownLayout {"de", "", "00000407"},
    KnownLayout {"ch", "", "00000807"},
    KnownLayout {"fr", "", "0000040C"},
    KnownLayout {"be", "", "0000080C"},
    KnownLayout {"gb", "", "00000809"},
    KnownLayout {"it", "", "00000410"},
    KnownLayout {"es", "", "0000040A"},
    KnownLayout {"latam", "", "0000080A"},
    KnownLayout {"pt", "", "00000816"},
    KnownLayout {"br", "", "00000416"},
    KnownLayout {"nl", "", "00000413"},
    KnownLayout {"dk", "", "00000406"},
    KnownLayout {"no", "", "00000414"},
    KnownLayout {"se", "", "0000041D"},
    KnownLayout {"fi", "", "0000040B"},
    KnownLayout {"ee", "", "00000425"},
    KnownLayout {"lv", "", "00000426"},
    KnownLayout {"lt", "", "00000427"},
    KnownLayout {"pl", "", "00000415"},
    KnownLayout {"cz", "", "00000405"},
    KnownLayout {"sk", "", "0000041B"},
    KnownLayout {"hu", "", "0000040E"},
    KnownLayout {"ro", "", "00000418"},
    KnownLayout {"bg", "", "00000402"},
    KnownLayout {"rs", "", "00000C1A"},
    KnownLayout {"mk", "", "0000042F"},
    KnownLayout {"hr", "", "0000041A"},
    KnownLayout {"si", "", "00000424"},
    KnownLayout {"gr", "", "00000408"},
    KnownLayout {"tr", "", "0000041F"},
    KnownLayout {"il", "", "0000040D"},
    KnownLayout {"ara", "", "00000401"},
    KnownLayout {"jp", "", "00000411"},
    KnownLayout {"kr", "", "00000412"},
    KnownLayout {"cn", "", "00000804"},
};

// A variant that only names the basic form.
bool isBasic(const QString& variant)
{
    return variant.isEmpty() || variant == QLatin1String("basic");
}

// The language part of a name, "0419" of "00010419"; empty when the name is not 8 hex digits.
QString languageOf(const QString& name)
{
    // The length is checked first so that the last four characters are a complete language part.
    if (name.size() != 8)
        return QString();
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return QString();
    }
    // Upper case matches the table's spelling, so "0000040c" yields "040C" and finds the entry for
    // "fr".
    return name.right(4).toUpper();
}

} // namespace

QList<XkbLayout> parseXkbLayouts(const QString& layouts, const QString& variants)
{
    // Empty items are kept by split, so "us,,ru" still puts ru at index 2. Dropping them would
    // shift the group numbers that callers lock.
    const QStringList layoutList = layouts.split(QLatin1Char(','));
    const QStringList variantList = variants.split(QLatin1Char(','));
    QList<XkbLayout> groups;
    // Splitting an empty string gives one empty item, which would otherwise become a group with no
    // layout.
    if (layouts.trimmed().isEmpty())
        return groups;
    for (qsizetype i = 0; i < layoutList.size(); ++i) {
        XkbLayout group;
        QString layout = layoutList.at(i).trimmed();
        const qsizetype open = layout.indexOf(QLatin1Char('('));
        if (open >= 0 && layout.endsWith(QLatin1Char(')'))) {
            // For "us(dvorak)" the bracket is at 2 and the size is 10, so 6 characters from index
            // 3 give "dvorak". The variant must be taken before truncate cuts the text down to
            // "us".
            group.variant = layout.mid(open + 1, layout.size() - open - 2).trimmed();
            layout.truncate(open);
        } else if (i < variantList.size()) {
            // With layouts "us,ru" and variants ",winkeys", us gets an empty variant and ru gets
            // "winkeys". A variant list that is too short leaves the remaining groups in their
            // basic form.
            group.variant = variantList.at(i).trimmed();
        }
        group.layout = layout.trimmed();
        groups.append(group);
    }
    return groups;
}

QString layoutNameForXkb(const XkbLayout& layout)
{
    const bool basic = isBasic(layout.variant);
    for (const KnownLayout& known : kKnownLayouts) {
        if (layout.layout != QLatin1String(known.layout))
            continue;
        // A variant missing from the table does not fall back to the basic name here: the result
        // is empty, and only groupForLayoutName can still reach such a group by its language.
        if (basic ? known.variant[0] == '\0' : layout.variant == QLatin1String(known.variant))
            return QLatin1String(known.name);
    }
    return QString();
}

std::optional<int> groupForLayoutName(const QList<XkbLayout>& groups, const QString& name)
{
    // This also protects the exact search below: a group with an unknown layout has an empty name,
    // which an empty wanted name would match.
    const QString language = languageOf(name);
    if (language.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (layoutNameForXkb(groups.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    // Failing the exact layout, one of the same language: its basic layout's code names the language.
    QString languageLayout;
    // Stopping at the first hit gives the basic layout: "00010419" has the language "0419" and
    // gives "ru" from its first entry.
    for (const KnownLayout& known : kKnownLayouts) {
        if (QLatin1String(known.name).endsWith(language)) {
            languageLayout = QLatin1String(known.layout);
            break;
        }
    }
    if (languageLayout.isEmpty())
        return std::nullopt;
    // Only the layout code is compared, so the first group with that code is taken whatever its
    // variant.
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups.at(i).layout == languageLayout)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

} // namespace dirdesk
