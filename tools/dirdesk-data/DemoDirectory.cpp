/*
 * Generates the two demo tables row by row from a vocabulary and a seed, and streams them to a
 * DirectoryWriter without holding a table in memory. Each table has its own random stream; a
 * RowBuffer is filled column by column and passed to writeListing, which hands it to the writer.
 * Persons are grown as households sharing an address and phone, enterprises as organisations with
 * one row per listed department. The order of the random draws is part of the result: an added,
 * removed or moved draw changes the later rows of that table for the same seed. Committing is left
 * to the caller.
 */
#include "tools/dirdesk-data/DemoDirectory.h"

#include "tools/dirdesk-data/DemoVocabulary.h"
#include "tools/dirdesk-data/DirectoryWriter.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/Random.h"

#include <array>
#include <string>
#include <vector>

namespace dirdesk::tooling {

namespace {

// The values are positions in the row given to the writer, and RowBuffer::fields sends the first
// of them up to the table's width. Reordering them would move values into other columns.
enum Column { Hidden, Name, StreetColumn, House, Body, Flat, Phone, SettlementColumn, Comment, ColumnCount };

// The row being generated, column by column, reused for every row.
class RowBuffer {
public:
    void clear()
    {
        for (int c = 0; c < ColumnCount; ++c) {
            m_text[c].clear();
            m_present[c] = false;
        }
    }
    // Marks the column present and returns its emptied text to assign or append to. A column set
    // and left empty is an empty text, not a null.
    std::string& set(Column column)
    {
        m_present[column] = true;
        m_text[column].clear();
        return m_text[column];
    }
    void setNull(Column column)
    {
        m_present[column] = false;
        m_text[column].clear();
    }
    bool isNull(Column column) const { return !m_present[column]; }
    const std::string& text(Column column) const { return m_text[column]; }

    // Refills m_fields from the current texts on each call, so the returned span must be used
    // before the next call or a change to the row. width may not exceed ColumnCount.
    std::span<const Field> fields(int width)
    {
        for (int c = 0; c < width; ++c)
            m_fields[size_t(c)] = m_present[c] ? Field(m_text[c]) : Field();
        return std::span<const Field>(m_fields.data(), size_t(width));
    }

private:
    std::string m_text[ColumnCount];
    // All false at first, so a column that is never set, such as Comment in writePersons, goes out
    // as null if the table's width covers it.
    bool m_present[ColumnCount] = {};
    std::array<Field, ColumnCount> m_fields;
};

// Takes decimal digits off the low end of a random number, leading zeros included: 4075 with a
// count of 5 appends "57040".
void appendDigits(std::string& out, int count, Random& random)
{
    std::uint64_t x = random.next();
    for (int i = 0; i < count; ++i) {
        // A 64-bit number is good for 18 evenly spread digits; the few above them are not, so a
        // new one is drawn.
        if (i == 18)
            x = random.next();
        out += char('0' + int(x % 10));
        x /= 10;
    }
}

// Pads with zeros up to width and never cuts: 42 with width 7 appends "0000042", and 150 with
// width 1 appends "150". The do loop makes zero come out as "0" rather than as nothing.
void appendNumber(std::string& out, std::uint64_t value, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + int(value % 10));
        value /= 10;
    } while (value);
    for (int i = n; i < width; ++i)
        out += '0';
    while (n)
        out += digits[--n];
}

// Keeps the order of the items, because the index a WeightedPick returns is used directly as an
// index into the same vocabulary list.
std::vector<double> weightsOf(const auto& items)
{
    std::vector<double> weights;
    for (const auto& item : items)
        weights.push_back(item.weight);
    return weights;
}

// A seed per table, so that the number of persons asked for does not change the enterprises.
std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t stream)
{
    // The multiplier is odd, so different stream numbers always give different masks, and one seed
    // yields a different state for each table.
    std::uint64_t state = seed ^ (stream * 0xd1b54a32d192ed03ULL);
    return splitmix64(state);
}

// Holds what lasts longer than a row: the two random streams, the weighted pickers and the
// counters of enterprise numbers already used. It keeps a reference to the vocabulary, which must
// therefore outlive it.
class DemoGenerator {
public:
    DemoGenerator(const DemoVocabulary& v, std::uint64_t seed)
        : m_v(v),
          m_persons(streamSeed(seed, 1)),
          m_enterprises(streamSeed(seed, 2)),
          m_surnames(weightsOf(v.surnames)),
          m_maleNames(weightsOf(v.maleNames)),
          m_femaleNames(weightsOf(v.femaleNames)),
          m_streets(weightsOf(v.streets)),
          m_settlements(weightsOf(v.settlements)),
          m_organisations(weightsOf(v.organisations)),
          m_legalForms(v.legalFormWeights),
          m_local6(800000, m_enterprises),
          m_district(10000000, m_enterprises),
          m_trunk(10000000, m_enterprises),
          m_mobile(1000000000, m_enterprises)
    {
    }

    // Marks about half the listings as not to be given out and writes the row, now and then twice, as merged
    // sources leave a listing; the rows written so far, after it.
    static qint64 writeListing(
        RowBuffer& row, Random& r, DirectoryWriter& writer, int width, qint64 written, qint64 count, Progress& progress)
    {
        // One character as a char, not a literal: GCC 12 at -O3 reports a false -Wrestrict on assigning a
        // one-letter literal to a string it has just cleared.
        if (r.chance(50))
            row.set(Hidden) = '!';
        else
            row.setNull(Hidden);
        // The caller guarantees written < count, so this row always fits. The repeat is tested
        // again after counting it: with count 10 and written 9, the row brings the total to 10 and
        // no repeat follows.
        writer.addFields(row.fields(width));
        ++written;
        if (written < count && r.chance(3)) {
            writer.addFields(row.fields(width));
            ++written;
        }
        progress.update(written);
        return written;
    }

    // Each pass adds one person, perhaps listed twice, until count is reached; a count of zero
    // still begins and ends the table.
    void writePersons(qint64 count, DirectoryWriter& writer, Progress& progress)
    {
        writer.beginTable(DirectoryTable::Persons);
        const int width = int(directoryColumns(DirectoryTable::Persons).size());
        progress.begin(tableName(DirectoryTable::Persons), count);
        Random& r = m_persons;
        RowBuffer row;
        qint64 written = 0;
        qint64 households = 0;
        int surname = 0;
        while (written < count) {
            // A family member listed at the same address and phone, or a new household.
            const bool relative = written > 0 && r.chance(80);
            // For a relative this block is skipped: the row still holds the address and phone of
            // the previous listing and surname still names the same family, so only the name and
            // the Hidden mark are drawn anew. The written > 0 test above makes the first row start
            // a household, as there is nothing to inherit yet.
            if (!relative) {
                surname = int(m_surnames.pick(r));
                // The first households pass their own number as the settlement index; after as
                // many households as there are settlements, -1 asks for a weighted pick.
                writeAddress(row, r, households < qint64(m_v.settlements.size()) ? int(households) : -1,
                    /*enterprise=*/false);
                ++households;
            }
            writePersonName(row, r, surname);
            written = writeListing(row, r, writer, width, written, count, progress);
        }
        progress.end();
        writer.endTable();
    }

    // Each pass of the outer loop makes one organisation: name and address first, then its rows,
    // which start as copies of that common part and differ in department, phone and missing
    // columns.
    void writeEnterprises(qint64 count, DirectoryWriter& writer, Progress& progress)
    {
        writer.beginTable(DirectoryTable::Enterprises);
        const int width = int(directoryColumns(DirectoryTable::Enterprises).size());
        progress.begin(tableName(DirectoryTable::Enterprises), count);
        Random& r = m_enterprises;
        RowBuffer row;
        // A few numbers listed under two organisations of different names: the phone lookup reports them.
        const qint64 sharedWanted = count >= 20 ? 2 + count / 20000 : 0;
        // Spreads the shared numbers over the table. For 20000 rows sharedWanted is 2 + 1 = 3 and
        // the step 20000 / 4 = 5000, so one falls due at rows 5000, 10000 and 15000.
        const qint64 shareEvery = count / (sharedWanted + 1);
        qint64 nextShare = shareEvery;
        std::string lastName;
        std::string lastPhone;
        qint64 written = 0;
        qint64 organisations = 0;
        std::vector<int> order;
        while (written < count) {
            const OrganisationType& type = m_v.organisations[m_organisations.pick(r)];
            std::string name;
            writeOrganisationName(name, type.kind, r);
            // Has to run before any writeUniquePhone for this organisation: it records the
            // settlement that decides whether a local city number may be used.
            writeAddress(row, r, organisations < qint64(m_v.settlements.size()) ? int(organisations) : -1,
                /*enterprise=*/true);
            ++organisations;
            // Applies to the whole organisation: the rows copied from this one all lack the name.
            // The loop below drops it from single rows.
            if (r.chance(2))
                row.setNull(Name);
            else
                row.set(Name) = name;

            const int departments = int(type.departments.size());
            int rows = departmentCount(type.kind, r);
            // One row per department plus a general one is the most that can be filled without
            // naming a department twice. With 4 departments a draw of 12 becomes 5, and with only
            // 3 rows left in the table it becomes 3.
            if (rows > departments + 1)
                rows = departments + 1;
            if (rows > count - written)
                rows = int(count - written);
            // Reset for each organisation, since the shuffle below leaves the list in a changed
            // order and the next type may have another number of departments.
            order.resize(size_t(departments));
            for (int i = 0; i < departments; ++i)
                order[size_t(i)] = i;
            // The organisation's main number is often listed without a department.
            const bool general = rows > departments || r.chance(150);
            // Needs a number that was listed with a name, and a different name here. When a
            // condition fails nextShare stays put, so the next organisation tries again.
            const bool share = sharedWanted > 0 && written >= nextShare && !lastPhone.empty() && !row.isNull(Name)
                && lastName != name;
            std::string firstPhone;
            // The unspoilt copy each row starts from, so that a column dropped from one
            // department's listing is back in the next.
            const RowBuffer organisation = row;
            for (int i = 0; i < rows && written < count; ++i) {
                row = organisation;
                // A department's listing may lack what the others have.
                for (Column column : {Name, StreetColumn, House, Body, Flat, SettlementColumn}) {
                    // The row that takes a shared number keeps its name, otherwise the number
                    // would not stand under a second name.
                    if (r.chance(2) && !(column == Name && i == 0 && share))
                        row.setNull(column);
                }
                if (general && i == 0) {
                    row.setNull(Comment);
                } else {
                    // A partial shuffle: departments in an order of their own, none twice.
                    const int k = general ? i - 1 : i;
                    // Picks among the departments from k on, and the swap moves the choice out of
                    // reach of later rows. k stays below departments, because rows > departments
                    // forces the general row, which uses up i = 0; below() thus gets at least 1.
                    // With 4 departments and k = 1, pick is 1 to 3.
                    const int pick = k + int(r.below(std::uint32_t(departments - k)));
                    std::swap(order[size_t(k)], order[size_t(pick)]);
                    row.set(Comment) = type.departments[size_t(order[size_t(k)])];
                }
                if (i == 0 && share) {
                    row.set(Phone) = lastPhone;
                    nextShare += shareEvery;
                } else if (r.chance(10)) {
                    row.setNull(Phone);
                } else {
                    writeUniquePhone(row.set(Phone), r);
                }
                // Remembers only a number that was listed together with the name, as just such a
                // pair can later be shared.
                if (!row.isNull(Phone) && !row.isNull(Name) && firstPhone.empty())
                    firstPhone = row.text(Phone);
                written = writeListing(row, r, writer, width, written, count, progress);
            }
            // An organisation that listed no such pair leaves the earlier one in place for
            // sharing.
            if (!firstPhone.empty() && !organisation.isNull(Name)) {
                lastName = name;
                lastPhone = firstPhone;
            }
        }
        progress.end();
        writer.endTable();
    }

private:
    // Settlement, street, house, body, flat and phone of a household or an organisation. The first rows take
    // the settlements in turn, so that even a tiny directory lists every one of them.
    void writeAddress(RowBuffer& row, Random& r, int settlementIndex, bool enterprise)
    {
        // An index of 0 or more is taken as it is, -1 draws by weight. The choice also steers the
        // flat and the phone, even when the settlement column itself ends up null.
        const Settlement& settlement
            = m_v.settlements[settlementIndex >= 0 ? size_t(settlementIndex) : m_settlements.pick(r)];
        if (r.chance(2))
            row.setNull(SettlementColumn);
        else
            row.set(SettlementColumn) = r.chance(30) ? settlement.upper : settlement.name;

        if (r.chance(3)) {
            row.setNull(StreetColumn);
        } else {
            const Street& street = m_v.streets[m_streets.pick(r)];
            const std::uint32_t form = r.below(100);
            // Needs four forms per street: draws 0 to 89 take the first, 90 to 95 the second, 96
            // to 98 the third and 99 the last.
            row.set(StreetColumn) = street.forms[form < 90 ? 0 : form < 96 ? 1 : form < 99 ? 2 : 3];
        }

        if (r.chance(2)) {
            row.setNull(House);
        } else {
            std::string& house = row.set(House);
            // The nested draw favours low numbers within 1 to 150: when the inner one gives 9, the
            // house lies between 1 and 10.
            appendNumber(house, 1 + r.below(r.below(150) + 1), 1);
            const std::uint32_t tail = r.below(1000);
            // Of 1000 draws 20 add "а", 12 "б", 8 "в", 6 "/1" and 4 "/2"; the other 950 leave the
            // bare number.
            if (tail < 40)
                house += tail < 20 ? "а" : tail < 32 ? "б" : "в";
            else if (tail < 50)
                house += tail < 46 ? "/1" : "/2";
        }

        if (r.chance(2)) {
            row.setNull(Body);
        } else {
            const std::uint32_t b = r.below(1000);
            // 880 of 1000 draws give "0". The letters come in both cases, so the same body can be
            // spelled "а" in one row and "А" in another.
            row.set(Body) = b < 880 ? "0"
                : b < 920           ? "1"
                : b < 950           ? "2"
                : b < 960           ? "3"
                : b < 980           ? "а"
                : b < 990           ? "б"
                : b < 995           ? "А"
                                    : "Б";
        }

        // The weight of a flat written as "0": among households it is lowest in a City and highest
        // outside cities and towns, while enterprises use one value everywhere.
        const std::uint32_t privateShare = enterprise ? 500
            : settlement.kind == SettlementKind::City ? 100
            : settlement.kind == SettlementKind::Town ? 400
                                                      : 800;
        if (r.chance(2)) {
            row.setNull(Flat);
        } else if (r.chance(privateShare)) {
            row.set(Flat) = '0';
        } else {
            std::string& flat = row.set(Flat);
            appendNumber(flat, 1 + r.below(r.below(enterprise ? 60 : 300) + 1), 1);
            if (r.chance(5))
                flat += "а";
        }

        // Enterprises stop here without touching Phone, which writeEnterprises sets or nulls for
        // each row. The pointer stays valid because it points into the vocabulary.
        if (enterprise) {
            m_enterpriseSettlement = &settlement;
            return;
        }
        if (r.chance(10)) {
            row.setNull(Phone);
            return;
        }
        // Household numbers are drawn freely and may coincide between households, unlike those of
        // writeUniquePhone.
        std::string& phone = row.set(Phone);
        const std::uint32_t kind = r.below(100);
        if (settlement.kind == SettlementKind::City) {
            if (kind < 70) {
                // The first digit is 2 to 7, so a six-digit city number never starts with 0, 1, 8
                // or 9.
                phone += char('2' + r.below(6));
                appendDigits(phone, 5, r);
            } else if (kind < 80) {
                phone += settlement.areaCode; // 42 in first place, 10 digits
                appendDigits(phone, 6, r);
            } else if (kind < 98) {
                phone += '9';
                appendDigits(phone, 9, r);
            } else {
                phone += "842"; // 42 in second place
                appendDigits(phone, 7, r);
            }
        } else {
            if (kind < 70) {
                phone += settlement.areaCode;
                appendDigits(phone, 5, r);
            } else if (kind < 95) {
                phone += '9';
                appendDigits(phone, 9, r);
            } else {
                phone += "842";
                appendDigits(phone, 7, r);
            }
        }
    }

    // Organisations' numbers never repeat by chance: each form draws from a permutation of its own range.
    void writeUniquePhone(std::string& phone, Random& r)
    {
        // The forms cannot collide with one another, as they differ in prefix or length, and the
        // counters only move forward within a form. A used-up range falls through to a later
        // branch: a draw of 3 with no trunk numbers left takes a mobile one.
        const bool city = m_enterpriseSettlement && m_enterpriseSettlement->kind == SettlementKind::City;
        const std::uint32_t kind = r.below(100);
        if (kind < 5 && m_trunkNext < m_trunk.size()) {
            phone += "842";
            appendNumber(phone, m_trunk(m_trunkNext++), 7);
        } else if (kind < 15 && m_mobileNext < m_mobile.size()) {
            phone += '9';
            appendNumber(phone, m_mobile(m_mobileNext++), 9);
        } else if (city && m_local6Next < m_local6.size()) {
            // The offset keeps the number at six digits: 0 to 799999 becomes 200000 to 999999.
            appendNumber(phone, 200000 + m_local6(m_local6Next++), 6);
        } else if (m_districtNext < m_district.size()) {
            phone += "421";
            appendNumber(phone, m_district(m_districtNext++), 7);
        } else {
            // The last resort once the district range is used up. The remainder keeps the index
            // inside the permutation, at the price of repeats after a full round.
            phone += '9';
            appendNumber(phone, m_mobile(m_mobileNext++ % m_mobile.size()), 9);
        }
    }

    // Chooses among four spellings prepared in the vocabulary; no letters are converted here.
    static const std::string& form(const Spelling& word, bool capitals, bool withE)
    {
        if (capitals)
            return withE ? word.upperE : word.upper;
        return withE ? word.plainE : word.plain;
    }

    void writePersonName(RowBuffer& row, Random& r, int surnameIndex)
    {
        if (r.chance(2)) {
            row.setNull(Name);
            return;
        }
        const bool female = r.chance(530);
        const Surname& surname = m_v.surnames[size_t(surnameIndex)];
        // The father's name is drawn separately from the person's own and supplies only the
        // patronymic, in the form that agrees with the person's sex. Relatives share the surname
        // but not necessarily the patronymic.
        const MaleName& father = m_v.maleNames[m_maleNames.pick(r)];
        const Spelling& given
            = female ? m_v.femaleNames[m_femaleNames.pick(r)].name : m_v.maleNames[m_maleNames.pick(r)].name;
        const Spelling& patronymic = female ? father.patronymicFemale : father.patronymicMale;
        const Spelling& family = female ? surname.female : surname.male;
        // Most listings: "Иванов Иван Иванович"; some in capitals, some with initials, ё often written as е.
        const std::uint32_t style = r.below(1000);
        // The two ranges do not overlap, so a name in capitals is always written out in full and
        // one with initials keeps its surname in ordinary case.
        const bool capitals = style < 30;
        const bool initials = style >= 30 && style < 50;
        const bool withE = r.chance(400);
        std::string& name = row.set(Name);
        name += form(family, capitals, withE);
        name += ' ';
        if (initials) {
            name += given.initial;
            name += patronymic.initial;
        } else {
            name += form(given, capitals, withE);
            name += ' ';
            name += form(patronymic, capitals, withE);
        }
    }

    void writeOrganisationName(std::string& name, OrganisationKind kind, Random& r)
    {
        // Appends to name, so each case has to assign its text before calling it; the result runs
        // from 1 to most.
        const auto number = [&](int most) { appendNumber(name, 1 + r.below(std::uint32_t(most)), 1); };
        switch (kind) {
        case OrganisationKind::Company: {
            const std::string& form = m_v.legalForms[m_legalForms.pick(r)];
            const std::string& word = m_v.companyNames[r.below(std::uint32_t(m_v.companyNames.size()))];
            const std::uint32_t style = r.below(100);
            if (style < 85)
                name = form + " «" + word + "»";
            else if (style < 95)
                name = form + " \"" + word + "\"";
            else
                name = word + ", " + form;
            break;
        }
        case OrganisationKind::Sole: {
            const bool female = r.chance(400);
            const Surname& surname = m_v.surnames[m_surnames.pick(r)];
            name = "ИП ";
            // Uses the plain spellings only. The second initial comes from another male name,
            // drawn as the father's.
            name += female ? surname.female.plain : surname.male.plain;
            name += ' ';
            name += female ? m_v.femaleNames[m_femaleNames.pick(r)].name.initial
                           : m_v.maleNames[m_maleNames.pick(r)].name.initial;
            name += m_v.maleNames[m_maleNames.pick(r)].patronymicMale.initial;
            break;
        }
        case OrganisationKind::School:
            // The second chance is drawn only when the first fails, so the last two spellings
            // divide what the first one leaves.
            name = r.chance(500) ? "МБОУ СОШ №" : r.chance(500) ? "школа №" : "Средняя школа № ";
            number(80);
            break;
        case OrganisationKind::Kindergarten:
            name = r.chance(500) ? "детский сад №" : "МБДОУ детский сад № ";
            number(200);
            break;
        case OrganisationKind::Hospital:
            if (r.chance(500)) {
                name = "КГБУЗ «Городская больница №";
                number(20);
                name += "»";
            } else {
                name = "больница №";
                number(20);
            }
            break;
        case OrganisationKind::Clinic:
            name = r.chance(300) ? "Детская поликлиника №" : "поликлиника №";
            number(30);
            break;
        case OrganisationKind::Pharmacy:
            if (r.chance(600)) {
                name = "аптека №";
                number(150);
            } else {
                name = "Аптека «" + m_v.companyNames[r.below(std::uint32_t(m_v.companyNames.size()))] + "»";
            }
            break;
        case OrganisationKind::PostOffice:
            name = "отделение почтовой связи №";
            number(60);
            break;
        case OrganisationKind::Shop:
            name = "магазин «" + m_v.shopNames[r.below(std::uint32_t(m_v.shopNames.size()))] + "»";
            if (r.chance(300)) {
                name += " №";
                number(40);
            }
            break;
        case OrganisationKind::Administration:
            // Drawn on its own before writeAddress chooses the address, so the settlement in the
            // name can differ from the one in the row.
            name = "Администрация поселения «" + m_v.settlements[m_settlements.pick(r)].name + "»";
            break;
        }
        // The text is UTF-8 with Cyrillic letters of two bytes each, so it goes through QString;
        // changing case byte by byte would not work.
        if (r.chance(30))
            name = QString::fromUtf8(name.data(), qsizetype(name.size())).toUpper().toUtf8().toStdString();
    }

    // Gives the number of rows wanted, before the caller limits it to the departments and the
    // space left.
    static int departmentCount(OrganisationKind kind, Random& r)
    {
        switch (kind) {
        case OrganisationKind::Sole:
        case OrganisationKind::Shop:
        case OrganisationKind::Pharmacy:
        case OrganisationKind::PostOffice:
            return 1 + int(r.below(3));
        default:
            break;
        }
        // Repeated entries act as weights: 3 and 4 take three of the 19 places each, 7 to 12 one
        // each.
        static const int counts[] = {1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11, 12};
        return counts[r.below(std::uint32_t(std::size(counts)))];
    }

    const DemoVocabulary& m_v;
    Random m_persons;
    // Must stay declared before the permutations: members are initialised in declaration order and
    // their constructors take this stream.
    Random m_enterprises;
    WeightedPick m_surnames;
    WeightedPick m_maleNames;
    WeightedPick m_femaleNames;
    WeightedPick m_streets;
    WeightedPick m_settlements;
    WeightedPick m_organisations;
    WeightedPick m_legalForms;
    Permutation m_local6;
    Permutation m_district;
    Permutation m_trunk;
    Permutation m_mobile;
    std::uint64_t m_local6Next = 0;
    std::uint64_t m_districtNext = 0;
    std::uint64_t m_trunkNext = 0;
    std::uint64_t m_mobileNext = 0;
    // Null until the first enterprise address is written; writeUniquePhone then treats the place
    // as not a city.
    const Settlement* m_enterpriseSettlement = nullptr;
};

} // namespace

// The vocabulary is declared before the generator that refers to it, so it is destroyed after it.
void writeDemoDirectory(const DemoOptions& options, DirectoryWriter& writer, Progress& progress)
{
    const DemoVocabulary vocabulary = buildDemoVocabulary();
    DemoGenerator generator(vocabulary, options.seed);
    generator.writePersons(options.persons, writer, progress);
    generator.writeEnterprises(options.enterprises, writer, progress);
}

} // namespace dirdesk::tooling
