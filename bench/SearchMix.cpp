/*
 * Builds the list of searches as plain data, with small helpers that fill one entry each so that a
 * line of the list shows little more than its label and the typed text. An entry carries the
 * fields of both windows, and its window value tells which of them count. The searches marked as
 * worst stay in the same list and are filtered out again where the everyday ones alone are wanted.
 * Nothing here touches a directory: the two phones come from the caller.
 */
#include "bench/SearchMix.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace dirdesk::bench {

namespace {

// The initialisers go by position, so they must follow the order of MixEntry's members. The
// enterprise fields stay empty, and worst is left out and keeps its default of false.
MixEntry persons(const char* label, PersonsSearchFields f, EditionId edition = EditionId::A, bool twoLetter = false)
{
    return MixEntry {QString::fromUtf8(label), DirectoryWindow::Persons, edition, std::move(f), {}, twoLetter};
}

// The counterpart for the other window: here the persons fields stay empty, and the two-letter
// target never applies.
MixEntry enterprise(const char* label, EnterpriseSearchFields f, EditionId edition = EditionId::A)
{
    return MixEntry {QString::fromUtf8(label), DirectoryWindow::Enterprise, edition, {}, std::move(f), false};
}

// The parameters run from the field used most to the field used least, so that a call can stop
// early: the sixth argument is the settlement, and p({}, {}, {}, {}, {}, u"бер"_s) fills that
// field alone. The designated initialisers below have to keep the order in which the struct
// declares its fields, which is a different one.
PersonsSearchFields p(QString name, QString street = {}, QString house = {}, QString flat = {}, QString body = {},
    QString settlement = {}, QString phone = {})
{
    return PersonsSearchFields {.phone = std::move(phone),
        .body = std::move(body),
        .house = std::move(house),
        .flat = std::move(flat),
        .settlement = std::move(settlement),
        .street = std::move(street),
        .name = std::move(name)};
}

// Wraps an entry instead of adding one more parameter to persons(). The entry is taken by value,
// so the mark is set on a copy and handed back.
MixEntry worst(MixEntry entry)
{
    entry.worst = true;
    return entry;
}

} // namespace

// The order of the mix is kept. The parent of a load run and each desk process call this on a mix
// they built themselves.
std::vector<MixEntry> everydaySearches(const std::vector<MixEntry>& mix)
{
    std::vector<MixEntry> everyday;
    std::copy_if(mix.begin(), mix.end(), std::back_inserter(everyday), [](const MixEntry& e) { return !e.worst; });
    return everyday;
}

// The labels do more than head the rows of the report: the --only option picks searches by a text
// in the label, so a changed label changes what such a run selects. Both phones should be filled
// before the call, because an empty phone leaves its entry with no condition at all, the same
// search as the "no condition" entry of that window.
std::vector<MixEntry> searchMix(const MixPhones& phones)
{
    return {
        persons("name prefix, common: иванов", p(u"иванов"_s)),
        persons("name prefix, rare: зар", p(u"зар"_s)),
        persons("street contains: ленина", p({}, u"ленина"_s)),
        persons("name contains: .петр", p(u".петр"_s)),
        persons("name and street: сидоров, мира", p(u"сидоров"_s, u"мира"_s)),
        persons("settlement prefix: бер", p({}, {}, {}, {}, {}, u"бер"_s)),
        persons("settlement and name: хабаровск, иванов", p(u"иванов"_s, {}, {}, {}, {}, u"хабаровск"_s)),
        persons("no condition", p({})),
        persons("phone", p({}, {}, {}, {}, {}, {}, phones.person)),
        persons("name inner wildcard: ив.петр", p(u"ив.петр"_s)),
        persons("street, house, flat: ленина 12 5", p({}, u"ленина"_s, u"12"_s, u"5"_s)),
        persons("name and body: кузнецов, а", p(u"кузнецов"_s, {}, {}, {}, u"а"_s)),
        persons("name contains, two letters: .ян", p(u".ян"_s), EditionId::A, true),
        persons("name contains, rare: .щук", p(u".щук"_s)),
        // The worst an operator can type: many candidates that the name index cannot decide alone.
        worst(persons("name, several fragments: .ов.на", p(u".ов.на"_s))),
        worst(persons("name, several fragments: .ан.ов", p(u".ан.ов"_s))),
        worst(persons("name, several fragments: .ев.ич", p(u".ев.ич"_s))),
        worst(persons("name, one letter three times: .а.а.а", p(u".а.а.а"_s))),
        worst(persons("name, three common letters: .и.а.о", p(u".и.а.о"_s))),
        worst(persons("name, four common letters: .а.о.е.и", p(u".а.о.е.и"_s))),
        worst(persons("name, five common letters: .а.о.е.и.н", p(u".а.о.е.и.н"_s))),
        worst(persons("name, eight common letters: .а.о.е.и.н.р.с.т", p(u".а.о.е.и.н.р.с.т"_s))),
        worst(persons("name contains, common run: .ович", p(u".ович"_s))),
        worst(persons("name, pair and common run: .ов.ович", p(u".ов.ович"_s))),
        worst(persons("name, rare run and a letter: .щук.а", p(u".щук.а"_s))),
        worst(persons("name, letters at fixed places: _о_а", p(u"_о_а"_s))),
        // A name fragment with a field that no index narrows down enough: one pass over the rank columns.
        worst(persons("settlement and name fragment: хабаровск, .ов", p(u".ов"_s, {}, {}, {}, {}, u"хабаровск"_s))),
        worst(persons("settlement and common run: хабаровск, .ович", p(u".ович"_s, {}, {}, {}, {}, u"хабаровск"_s))),
        worst(persons("street and name fragment: .ленина, .ов", p(u".ов"_s, u".ленина"_s))),
        worst(persons("house and name letters: 1, .а.о", p(u".а.о"_s, {}, u"1"_s))),
        worst(persons("body and name letter: а, .а", p(u".а"_s, {}, {}, {}, u"а"_s))),
        worst(persons("settlement, street and name: х, .а, .ов", p(u".ов"_s, u".а"_s, {}, {}, {}, u"х"_s))),
        worst(persons("name contains, one letter: .о", p(u".о"_s))),
        persons("name prefix and fragment: иванов.с", p(u"иванов.с"_s)),
        persons("name prefix and fragment: петров.и", p(u"петров.и"_s)),
        worst(persons("name with a one-letter wildcard: и_ан", p(u"и_ан"_s))),
        // A letter at least after the typed part: the positions in the lists cannot tell where a name ends.
        worst(persons("name prefix and one more letter: иван_", p(u"иван_"_s))),
        worst(persons("name fragment and one more letter: .ов_", p(u".ов_"_s))),
        persons("street contains and house: .ленина 12", p({}, u".ленина"_s, u"12"_s)),
        persons("edition B: settlement ам, name петров", p(u"петров"_s, {}, {}, {}, {}, u"ам"_s), EditionId::B),
        persons("edition B: no condition", p({}), EditionId::B),
        // The wildcard alone: every present name, and in edition B every present settlement beside it.
        worst(persons("name of the wildcard alone: %", p(u"%"_s))),
        worst(persons("edition B: name of the wildcard alone: %", p(u"%"_s), EditionId::B)),
        enterprise("enterprise: phone lookup", EnterpriseSearchFields {.phone = phones.enterprise}),
        enterprise("enterprise: department бухгалтерия", EnterpriseSearchFields {.department = u"бухгалтерия"_s}),
        enterprise("enterprise: name contains .школа", EnterpriseSearchFields {.name = u".школа"_s}),
        enterprise("enterprise: no condition", EnterpriseSearchFields {}),
        enterprise("enterprise B: settlement амг, street мира",
            EnterpriseSearchFields {.settlement = u"амг"_s, .street = u"мира"_s}, EditionId::B),
    };
}

} // namespace dirdesk::bench
