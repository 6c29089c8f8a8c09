#include "data/Planner.h"

#include "data/AccessChoice.h"
#include "data/Error.h"
#include "data/LowerCase.h"
#include "data/NameGrams.h"
#include "data/NamePattern.h"
#include "data/NameText.h"
#include "data/PostgresLists.h"
#include "data/RankColumns.h"
#include "data/SearchStructures.h"
#include "data/SqlExecution.h"
#include "data/SqliteLists.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace dirdesk {

namespace {

using namespace structures;
using access_costs::kCheckCost;

const QString kCountAs = QStringLiteral(" AS \"COUNT OF phone\"");
const QString kSumPhones = QStringLiteral("SELECT coalesce(sum(s.phones), 0)") + kCountAs;

// Dictionary look-ups that match more values than this are used as filters, not as an IN list.
constexpr int kMostValues = 400;
// A name prefix is answered by the result-order ranges of its spellings (Иванов, ИВАНОВ ...) up to this many.
constexpr int kMostSpellings = 8;
// Candidate ranks are confirmed by the statement in batches of this size.
constexpr qsizetype kBatch = 500;

Error databaseError(const QSqlQuery& q)
{
    return dirdesk::databaseError(q.lastError());
}

// A statement of the structures that the engine cannot prepare (an index or a table missing) is a failure of the
// structures, not a statement to run with the wrong number of values.
void prepare(QSqlQuery& q, const QString& sql)
{
    if (!q.prepare(sql))
        throw databaseError(q);
}

// The upper end of the range of strings that start with prefix.
QString prefixEnd(const QString& prefix)
{
    return prefix + QString::fromUcs4(U"\U0010FFFF");
}

QString marks(qsizetype n)
{
    return QStringList(n, u"?"_s).join(u", "_s);
}

struct Access {
    using Kind = AccessKind;
    Kind kind = Kind::Scan;
    qint64 estimate = std::numeric_limits<qint64>::max();
    bool exact = false; // the access path alone decides its condition
    bool spread = false; // its matches are spread evenly over the result order
    QStringList holds; // Index: the columns of the search table its index holds
    std::optional<qint64> knownPhones; // the count, when the access path alone decides the search
    QString index;
    QString where; // on s, for Index
    QVariantList values;
    std::vector<RankRange> ranges; // NameRanges
    std::shared_ptr<std::vector<qint64>> inRanges; // NameRanges: the rows of the ranges the rest of the pattern leaves
    std::shared_ptr<std::vector<qint64>> candidates;
    // A field searched by value: the values the condition matches, and their numbers as the rank column holds them.
    QVariantList matchedValues;
    std::optional<std::vector<quint32>> valueIds;
    // A name: every rank it matches, when the name index found them for a search of several conditions.
    std::shared_ptr<const RankSet> nameRanks;
    AccessPath path = AccessPath::Scan;
    QString text;
};

struct Filter {
    QString column; // of the search table
    QString sql;
    QVariantList values;
};

class Planning {
public:
    Planning(const QSqlDatabase& db, SqlDialect dialect, const StructureInfo& info, DirectoryTable table,
        SpellingCache& spellings)
        : m_db(db), m_dialect(dialect), m_info(info), m_table(table), m_spellings(spellings)
    {
        const QString prefix = info.schema.isEmpty() ? QString() : info.schema + u'.';
        m_base = prefix + tableName(table);
        m_search = prefix + searchTable(table);
        m_values = prefix + valuesTable(table);
        m_trigrams = prefix + nameTrigrams(table);
        m_pieces = prefix + namePieces(table);
        m_columns = prefix + rankColumns(table);
        m_meta = prefix + metaTable();
    }

    SearchPlan plan(const SearchQuery& q)
    {
        // Values are folded as the structures' columns were (ё as е when the letters are the same).
        const auto folded = [&](const QString& value) { return q.yo == YoLetters::Same ? yoAsYe(value) : value; };
        if (q.ownerOfPhone)
            return ownerPlan(folded(*q.ownerOfPhone));
        std::vector<Condition> conditions = q.hasWhere ? q.conditions : std::vector<Condition> {};
        for (Condition& c : conditions)
            c.value = folded(c.value);
        if (conditions.empty())
            return wholeTablePlan();
        // With other conditions beside it, a name's ranks may be met with theirs in one pass (passPlan).
        m_rankSetOf = conditions.size() > 1 ? m_info.rows : 0;

        std::vector<Filter> filters;
        std::vector<Access> accesses;
        for (const Condition& c : conditions) {
            const QString column = searchColumn(c.column);
            const QString value = c.comparison == Comparison::Equal ? c.value : lowered(c.value);
            const QString op = c.comparison == Comparison::LowerLike ? like() : u" = ?"_s;
            accesses.push_back(accessFor(column, c.comparison, value));
            if (accesses.back().kind == Access::Kind::Empty)
                return emptyPlan(accesses.back().text);
            // A field searched by value is filtered by the few values the condition matches: the same rows, and an
            // index that holds the column finds them as ranges instead of testing each entry.
            const QVariantList& matched = accesses.back().matchedValues;
            if (accesses.back().valueIds && !matched.isEmpty() && matched.size() <= kMostValues)
                filters.push_back(
                    Filter {column, u"s."_s + column + u" IN ("_s + marks(matched.size()) + u')', matched});
            else
                filters.push_back(Filter {column, u"s."_s + column + op, {value}});
        }
        // House and flat are asked for together on one index.
        std::optional<size_t> coveredToo;
        for (size_t h = 0; h < conditions.size(); ++h) {
            if (conditions[h].column != u"house" || accesses[h].kind != Access::Kind::Index)
                continue;
            for (size_t f = 0; f < conditions.size(); ++f) {
                if (conditions[f].column == u"flat") {
                    accesses[h].where += u" AND s.flat = ?"_s;
                    accesses[h].values << conditions[f].value;
                    accesses[h].estimate = std::max<qint64>(
                        1, accesses[h].estimate * accesses[f].estimate / std::max<qint64>(1, m_info.rows));
                    accesses[h].knownPhones.reset();
                    accesses[h].text += u" and flat"_s;
                    accesses[h].path = AccessPath::HouseAndFlat;
                    coveredToo = f;
                    break;
                }
            }
        }
        std::vector<AccessEstimate> estimates;
        for (size_t i = 0; i < accesses.size(); ++i) {
            const Access& a = accesses[i];
            const bool covering = a.kind == Access::Kind::Index
                && std::all_of(
                    filters.begin(), filters.end(), [&](const Filter& f) { return a.holds.contains(f.column); });
            estimates.push_back(AccessEstimate {a.kind, a.estimate, a.exact, a.spread, covering});
        }
        const AccessChoice choice = chooseAccess(estimates, m_info.rows);
        const size_t best = choice.driver;
        Access& driver = accesses[best];
        if (choice.kind != driver.kind) {
            if (choice.kind == Access::Kind::Scan)
                driver.text += u"; checking them costs more than a pass over the table"_s;
            driver.path = choice.kind == Access::Kind::Walk ? AccessPath::Walk
                : driver.kind == Access::Kind::Candidates   ? AccessPath::CandidatesTooMany
                                                            : AccessPath::Scan;
            driver.kind = choice.kind;
            driver.exact = false;
        }
        std::vector<Filter> rest;
        for (size_t i = 0; i < filters.size(); ++i) {
            const bool covered = driver.exact
                && (i == best || (coveredToo && i == *coveredToo && conditions[best].column == u"house"));
            if (!covered)
                rest.push_back(filters[i]);
        }
        const bool single = conditions.size() == 1;
        if (std::optional<SearchPlan> passed
            = passPlan(conditions, accesses, filters, rowsFiltered(driver, othersThan(accesses, best), rest, single)))
            return std::move(*passed);
        return drivenPlan(driver, rest, filters, single);
    }

private:
    QString hint(const QString& indexName) const { return m_dialect.indexHint(indexName); }
    QString noIndex() const { return m_dialect.noIndex(); }
    QString singleName() const { return m_dialect.singleName(u"b.name"_s); }
    QString like() const { return u" LIKE ?"_s + m_dialect.likeEscape(); }
    QString knownCount() const { return u"SELECT "_s + m_dialect.boundNumber() + kCountAs; }

    // An operator value folded the way the search table's columns were folded: SQLite's by the desk's own
    // lower(), PostgreSQL's by the server's.
    QString lowered(const QString& value)
    {
        if (!m_dialect.lowersOnServer())
            return lowerText(value);
        QSqlQuery q(m_db);
        prepare(q, u"SELECT lower(CAST(? AS text))"_s);
        q.addBindValue(value);
        if (!q.exec() || !q.next())
            throw databaseError(q);
        return q.value(0).toString();
    }

    SearchPlan emptyPlan(const QString& why)
    {
        SearchPlan plan;
        setRanks(plan, u"SELECT s.rank FROM "_s + m_search + u" AS s"_s, u"1 = 0"_s, {});
        plan.count = {u"SELECT 0"_s + kCountAs, {}};
        plan.path = AccessPath::Nothing;
        plan.description = u"nothing can match: "_s + why;
        return plan;
    }

    SearchPlan wholeTablePlan()
    {
        SearchPlan plan;
        setRanks(plan, u"SELECT s.rank FROM "_s + m_search + u" AS s"_s, QString(), {});
        plan.walk = RenderedStatement {};
        plan.count = {u"SELECT phones"_s + kCountAs + u" FROM "_s + m_meta + u" WHERE tbl = ?"_s, {tableName(m_table)}};
        plan.path = AccessPath::EveryRow;
        plan.description = u"every row in result order; count from the catalogue"_s;
        return plan;
    }

    SearchPlan ownerPlan(const QString& phone)
    {
        const QString from = u" FROM "_s + m_search + u" AS s"_s + hint(index(m_table, "written"));
        const QString owner = u"s.name = (SELECT "_s + singleName() + u" FROM "_s + m_search + u" AS b"_s
            + hint(index(m_table, "phone")) + u" WHERE b.phone = ?)"_s;
        SearchPlan plan;
        setRanks(plan, u"SELECT s.rank"_s + from, owner, {phone});
        plan.count = {kSumPhones + from + u" WHERE "_s + owner, {phone}};
        plan.path = AccessPath::PhoneOwner;
        plan.description = u"the rows of the name that holds the phone, by "_s + index(m_table, "written");
        return plan;
    }

    // The rank statement of a plan, whole (SQLite streams it) and as pages (PostgreSQL reads it page by page,
    // each page starting after the last rank read).
    static void setRanks(SearchPlan& plan, const QString& selectFrom, const QString& where, const QVariantList& values,
        const QString& order = u"s.rank"_s)
    {
        const QString condition = where.isEmpty() ? QString() : u" WHERE "_s + where;
        plan.ranks = {selectFrom + condition + u" ORDER BY "_s + order, values};
        plan.ranksPage = {selectFrom + (where.isEmpty() ? u" WHERE "_s : condition + u" AND "_s)
                + u"s.rank > %AFTER% ORDER BY "_s + order + u" LIMIT %LIMIT%"_s,
            values};
    }

    static QString conjunction(const std::vector<Filter>& filters, QVariantList& values)
    {
        QStringList parts;
        for (const Filter& f : filters) {
            parts << f.sql;
            values << f.values;
        }
        return parts.join(u" AND "_s);
    }

    static std::vector<Access> othersThan(const std::vector<Access>& accesses, size_t driver)
    {
        std::vector<Access> others;
        for (size_t i = 0; i < accesses.size(); ++i) {
            if (i != driver)
                others.push_back(accesses[i]);
        }
        return others;
    }

    // The rows of the search table the statements of a planned path filter in SQL, in rows read in order: for the
    // count over the whole table, the rows an index yields, or the candidates they confirm (each fetched row costing
    // as much as kCheckCost rows read in order).
    qint64 rowsFiltered(
        const Access& driver, const std::vector<Access>& others, const std::vector<Filter>& rest, bool single) const
    {
        switch (driver.kind) {
        case Access::Kind::Empty:
            return 0;
        case Access::Kind::Scan:
        case Access::Kind::Walk:
            return single && driver.knownPhones ? 0 : m_info.rows;
        case Access::Kind::Index: {
            if (rest.empty() && driver.knownPhones)
                return 0;
            // Rows fetched one by one to be filtered cost as much as checked candidates; an index that holds the
            // other conditions' columns reads the entries their values leave (taken as independent), in order.
            const bool covering = std::all_of(
                rest.begin(), rest.end(), [&](const Filter& f) { return driver.holds.contains(f.column); });
            if (!covering)
                return driver.estimate * kCheckCost;
            double entries = double(driver.estimate);
            for (const Access& other : others)
                entries *= std::min(1.0, double(other.estimate) / double(std::max<qint64>(1, m_info.rows)));
            return qint64(entries);
        }
        case Access::Kind::NameRanges:
            if (driver.inRanges)
                return rest.empty() ? 0 : qint64(driver.inRanges->size()) * kCheckCost;
            return rest.empty() ? 0 : driver.estimate;
        case Access::Kind::Candidates:
            return rest.empty() && driver.exact ? 0 : qint64(driver.candidates->size()) * kCheckCost;
        }
        return m_info.rows;
    }

    // A search whose planned statements would filter many rows is settled instead by one pass over the rank columns
    // of its value fields and, for a name, the names' text: exactly, with its count, its rows read by rank (or, for a
    // match of much of the table, found along the result order). Nothing when that costs more, or a condition has no
    // column (the phone) or no text (a letter without a byte of its own).
    std::optional<SearchPlan> passPlan(const std::vector<Condition>& conditions, const std::vector<Access>& accesses,
        const std::vector<Filter>& all, qint64 sqlRows)
    {
        std::optional<NameTextPattern> name;
        std::shared_ptr<const RankSet> nameRanks;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].column == u"lname") {
                if (conditions[i].comparison != Comparison::LowerLike)
                    return std::nullopt;
                nameRanks = accesses[i].nameRanks;
                // A name prefix alone is the ranks of its spellings' ranges.
                if (!nameRanks && accesses[i].kind == Access::Kind::NameRanges && accesses[i].exact
                    && !accesses[i].inRanges) {
                    auto inRanges = std::make_shared<RankSet>(m_info.rows, false);
                    for (const RankRange& r : accesses[i].ranges) {
                        for (qint64 rank = r.begin; rank < r.end; ++rank)
                            inRanges->add(rank);
                    }
                    nameRanks = std::move(inRanges);
                }
                if (!nameRanks) {
                    name = NameTextPattern::compile(parseNamePattern(all[i].values.value(0).toString()));
                    if (!name)
                        return std::nullopt;
                }
            } else if (!accesses[i].valueIds) {
                return std::nullopt;
            }
        }
        // The pass looks at the name's ranks only, when the name index found them.
        const qint64 looked = nameRanks ? nameRanks->count() : m_info.rows;
        if (sqlRows == 0
            || !passOverColumns(sqlRows, looked, name.has_value(), m_dialect.engine() == SqlDialect::Postgres))
            return std::nullopt;
        RankSet ranks = nameRanks ? *nameRanks : RankSet(m_info.rows);
        for (size_t i = 0; i < all.size(); ++i) {
            if (!accesses[i].valueIds)
                continue;
            std::vector<unsigned char> wanted;
            for (quint32 id : *accesses[i].valueIds) {
                if (id >= wanted.size())
                    wanted.resize(size_t(id) + 1, 0);
                wanted[id] = 1;
            }
            RankColumn column = rankColumn(all[i].column);
            ranks.keepWhere(column, wanted);
        }
        const size_t keep = size_t(m_info.rows / 4);
        NameMatch match;
        if (name) {
            std::optional<NameMatch> passed = passOverNames(
                *name, NameTextPass {.keepRanks = keep, .ranges = {}, .only = &ranks, .rankSetOf = m_info.rows});
            if (!passed)
                return std::nullopt;
            match = std::move(*passed);
        } else {
            RankColumn phones = rankColumn(phonesColumn());
            ranks.forEach([&](qint64 rank) {
                ++match.rows;
                match.phones += phones.at(rank);
                if (match.ranks.size() < keep)
                    match.ranks.push_back(rank);
                else
                    match.ranksKept = false;
            });
            if (!match.ranksKept)
                match.ranks = {};
        }
        SearchPlan plan;
        plan.description = u"one pass over the rank columns%1: %2 rows"_s
                               .arg(name           ? u" and the names' text"_s
                                       : nameRanks ? u" of the name's ranks"_s
                                                   : QString())
                               .arg(match.rows);
        if (match.rows == 0)
            return emptyPlan(plan.description);
        plan.count = {knownCount(), {match.phones}};
        if (match.ranksKept) {
            plan.candidates = std::make_shared<const std::vector<qint64>>(std::move(match.ranks));
            plan.path = AccessPath::ColumnPass;
            return plan;
        }
        QVariantList values;
        const QString where = conjunction(all, values);
        setRanks(plan, u"SELECT s.rank FROM "_s + m_search + u" AS s"_s + noIndex(), where, values);
        plan.walk = RenderedStatement {where, values};
        plan.path = AccessPath::ColumnPassCounted;
        plan.description += u", the first found along the result order"_s;
        return plan;
    }

    // A rank column of the table, read forward a piece at a time. Throws Error when it is missing or damaged.
    RankColumn rankColumn(const QString& field)
    {
        std::optional<ListStream> stream;
        if (m_dialect.engine() == SqlDialect::Postgres) {
            stream = openPostgresStream(m_db, m_columns, field, std::make_shared<std::mutex>());
        } else {
            stream = SqliteListSource(m_db, m_info.schema, rankColumns(m_table)).openBytes(field);
        }
        if (!stream)
            throw Error(u"Поисковые структуры изменились во время поиска"_s);
        return RankColumn(std::move(*stream), m_info.rows);
    }

    SearchPlan drivenPlan(Access& driver, const std::vector<Filter>& rest, const std::vector<Filter>& all, bool single)
    {
        SearchPlan plan;
        plan.path = driver.path;
        plan.description = driver.text;
        QVariantList restValues;
        const QString restSql = conjunction(rest, restValues);
        const QString andRest = rest.empty() ? QString() : u" AND "_s + restSql;

        switch (driver.kind) {
        case Access::Kind::Scan:
        case Access::Kind::Walk: {
            QVariantList values;
            const QString where = conjunction(all, values);
            setRanks(plan, u"SELECT s.rank FROM "_s + m_search + u" AS s"_s + noIndex(), where, values);
            plan.walk = RenderedStatement {where, values};
            // A name is all there is to filter: the name's index holds the name and the phones, and is narrower to
            // read than the rows.
            const bool nameOnly
                = std::all_of(all.begin(), all.end(), [](const Filter& f) { return f.column == u"lname"; });
            plan.count = {kSumPhones + u" FROM "_s + m_search + u" AS s"_s
                    + (nameOnly ? hint(index(m_table, "name")) : QString()) + u" WHERE "_s + where,
                values};
            if (driver.kind == Access::Kind::Walk && single && driver.knownPhones)
                plan.count = {knownCount(), {*driver.knownPhones}};
            plan.description = u"walk in result order with the conditions as filters ("_s
                + (driver.text.isEmpty() ? u"no access path"_s : driver.text) + u')';
            break;
        }
        case Access::Kind::Index: {
            const QString from = u" FROM "_s + m_search + u" AS s"_s + hint(driver.index);
            const QString where = driver.where + andRest;
            QVariantList values = driver.values + restValues;
            setRanks(plan, u"SELECT s.rank"_s + from, where, values, m_dialect.sortedRanks());
            plan.count = {kSumPhones + from + u" WHERE "_s + where, values};
            break;
        }
        case Access::Kind::NameRanges: {
            QStringList branches;
            QStringList spans;
            QVariantList values;
            QVariantList spanValues;
            for (const RankRange& r : driver.ranges) {
                branches << u"SELECT s.rank FROM "_s + m_search + u" AS s WHERE s.rank >= ? AND s.rank < ?"_s + andRest;
                values << r.begin << r.end << restValues;
                spans << u"(s.rank >= ? AND s.rank < ?)"_s;
                spanValues << r.begin << r.end;
            }
            // The ranges are disjoint, but a branch filtered by another condition may come out in the order of
            // whatever index the engine picks for that filter: the union says its order. SQLite merges the
            // branches, each read in rank order, without sorting the whole. A page takes the first rows after the
            // last rank read from every range, and the first of those.
            plan.ranks = {branches.join(u" UNION ALL "_s) + u" ORDER BY rank"_s, values};
            QStringList pages;
            for (const QString& branch : branches)
                pages << u'(' + branch + u" AND s.rank > %AFTER% ORDER BY s.rank LIMIT %LIMIT%)"_s;
            plan.ranksPage
                = {u"SELECT rank FROM ("_s + pages.join(u" UNION ALL "_s) + u") AS r ORDER BY rank LIMIT %LIMIT%"_s,
                    values};
            plan.count
                = {kSumPhones + u" FROM "_s + m_search + u" AS s WHERE ("_s + spans.join(u" OR "_s) + u')' + andRest,
                    spanValues + restValues};
            if (driver.inRanges) {
                // A pattern with a prefix and more after it: the name index has already found the few rows in the
                // ranges that hold the rest, so the rows come from them and the count is theirs.
                plan.ranks = {};
                plan.ranksPage = {};
                plan.candidates = driver.inRanges;
                if (!rest.empty())
                    plan.confirm = {u"SELECT s.rank FROM "_s + m_search + u" AS s WHERE s.rank IN (%1)"_s + andRest
                            + u" ORDER BY s.rank"_s,
                        restValues};
                plan.count = {knownCount(), {confirmedPhones(*driver.inRanges, andRest, restValues)}};
            }
            break;
        }
        case Access::Kind::Candidates: {
            plan.candidates = driver.candidates;
            if (!rest.empty()) {
                plan.confirm = {u"SELECT s.rank FROM "_s + m_search + u" AS s WHERE s.rank IN (%1)"_s + andRest
                        + u" ORDER BY s.rank"_s,
                    restValues};
                plan.count = {knownCount(), {confirmedPhones(*driver.candidates, andRest, restValues)}};
            } else {
                plan.count = {knownCount(), {driver.knownPhones.value_or(0)}};
            }
            break;
        }
        case Access::Kind::Empty:
            return emptyPlan(driver.text);
        }
        if (rest.empty() && driver.knownPhones && !driver.inRanges)
            plan.count = {knownCount(), {*driver.knownPhones}};
        return plan;
    }

    qint64 confirmedPhones(
        const std::vector<qint64>& candidates, const QString& andRest, const QVariantList& restValues)
    {
        qint64 phones = 0;
        for (size_t i = 0; i < candidates.size(); i += kBatch) {
            const size_t n = std::min<size_t>(kBatch, candidates.size() - i);
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            prepare(q,
                u"SELECT coalesce(sum(s.phones), 0) FROM "_s + m_search + u" AS s WHERE s.rank IN ("_s
                    + marks(qsizetype(n)) + u')' + andRest);
            for (size_t k = 0; k < n; ++k)
                q.addBindValue(candidates[i + k]);
            for (const QVariant& v : restValues)
                q.addBindValue(v);
            if (!q.exec() || !q.next())
                throw databaseError(q);
            phones += q.value(0).toLongLong();
        }
        return phones;
    }

    Access accessFor(const QString& column, Comparison comparison, const QString& value)
    {
        if (column == u"phone")
            return phoneAccess(value);
        if (column == u"lname")
            return comparison == Comparison::LowerLike ? nameAccess(value) : Access {};
        return valuesAccess(column, comparison, value);
    }

    std::pair<qint64, qint64> probe(const QString& from, const QVariantList& values)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        prepare(q, u"SELECT count(*), coalesce(sum(phones), 0)"_s + from);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            throw databaseError(q);
        return {q.value(0).toLongLong(), q.value(1).toLongLong()};
    }

    Access phoneAccess(const QString& phone)
    {
        Access a;
        a.kind = Access::Kind::Index;
        a.exact = true;
        a.index = index(m_table, "phone");
        a.where = u"s.phone = ?"_s;
        a.values = {phone};
        const auto [rows, phones] = probe(u" FROM "_s + m_search + hint(a.index) + u" WHERE phone = ?"_s, a.values);
        a.estimate = rows;
        a.knownPhones = phones;
        a.text = u"phone on %1 (%2 rows)"_s.arg(a.index).arg(rows);
        a.path = AccessPath::PhoneIndex;
        return a;
    }

    Access valuesAccess(const QString& column, Comparison comparison, const QString& value)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        prepare(q,
            u"SELECT value, rows, phones, id FROM "_s + m_values + u" WHERE field = ? AND value"_s
                + (comparison == Comparison::LowerLike ? like() : u" = ?"_s));
        q.addBindValue(column);
        q.addBindValue(value);
        if (!q.exec())
            throw databaseError(q);
        QVariantList matched;
        std::vector<quint32> ids;
        qint64 rows = 0;
        qint64 phones = 0;
        while (q.next()) {
            matched << q.value(0);
            rows += q.value(1).toLongLong();
            phones += q.value(2).toLongLong();
            ids.push_back(q.value(3).toUInt());
        }
        // SQLite reads the non-characters U+FFFE and U+FFFF back as U+FFFD: such a value, handed back to the server,
        // would not be the one stored. The condition itself then filters, and the field is walked.
        const bool readBackAsStored = std::none_of(matched.cbegin(), matched.cend(),
            [](const QVariant& v) { return v.toString().contains(QChar::ReplacementCharacter); });
        Access a;
        a.valueIds = std::move(ids);
        if (readBackAsStored)
            a.matchedValues = matched;
        a.estimate = rows;
        a.knownPhones = phones;
        a.exact = true;
        if (matched.isEmpty()) {
            a.kind = Access::Kind::Empty;
            a.text = u"no row holds such a "_s + column.mid(column.startsWith(u'l') ? 1 : 0);
            return a;
        }
        const bool indexed
            = column == u"lstreet" || column == u"lsettlement" || column == u"lcomment" || column == u"house";
        a.spread = true;
        if (!indexed || matched.size() > kMostValues || !readBackAsStored) {
            a.kind = Access::Kind::Walk;
            a.exact = false;
            a.path = AccessPath::Walk;
            a.text = u"%1 matches %2 values, %3 rows"_s.arg(column).arg(matched.size()).arg(rows);
            return a;
        }
        a.kind = Access::Kind::Index;
        a.index = index(m_table, column == u"house" ? "house" : qPrintable(column));
        a.holds = column == u"house" ? houseIndexColumns() : QStringList {column};
        a.where = u"s."_s + column + u" IN ("_s + marks(matched.size()) + u')';
        a.values = matched;
        a.path = AccessPath::ValueIndex;
        a.text
            = u"%1 by its %2 matching values on %3 (%4 rows)"_s.arg(column).arg(matched.size()).arg(a.index).arg(rows);
        return a;
    }

    Access nameAccess(const QString& pattern)
    {
        const NamePattern parsed = parseNamePattern(pattern);
        if (!parsed.prefix().isEmpty())
            return namePrefixAccess(pattern, parsed);
        if (std::optional<Access> common = commonGramAccess(parsed))
            return std::move(*common);
        Access a;
        // When the rows are a quarter of the table or more, the first ones are found at once by walking the result
        // order, as for a common letter; only their numbers are taken from the index.
        const std::optional<NameMatch> match = matchInNameIndex(pattern, size_t(m_info.rows / 4));
        if (!match) {
            if (std::optional<Access> byLength = lettersOnlyAccess(parsed))
                return std::move(*byLength);
            if (std::optional<Access> present = presentNameAccess(parsed))
                return std::move(*present);
            a.text = u"a name pattern of wildcards only"_s;
            a.estimate = m_info.rows;
            return a;
        }
        if (!match->ranksKept) {
            a.kind = Access::Kind::Walk;
            a.spread = true;
            a.estimate = match->rows;
            a.knownPhones = match->phones;
            a.path = match->byText ? AccessPath::NameTextCounted : AccessPath::NameIndexCounted;
            a.nameRanks = match->rankSet;
            a.text = u"%1: %2 rows, the first found along the result order"_s.arg(source(*match)).arg(match->rows);
            return a;
        }
        return candidatesAccess(std::move(*match), pattern);
    }

    // A name of wildcards only that wants k letters at least (_ k times, then %): every row but those whose name
    // is shorter, or absent, which the lengths of the names find without reading the table. Nothing when the
    // lengths are not stored, cannot tell (255 letters or more), or the shorter names are too many to add up.
    std::optional<Access> lettersOnlyAccess(const NamePattern& parsed)
    {
        constexpr size_t kShorterAtMost = 20'000;
        if (!parsed.runs.empty() || !parsed.anyAfter || parsed.skipAfter == 0 || parsed.skipAfter >= 255)
            return std::nullopt;
        const std::optional<QByteArray> lengths = nameLengths();
        if (!lengths)
            return std::nullopt;
        std::vector<qint64> shorter;
        for (qint64 rank = 1; rank <= m_info.rows; ++rank) {
            if (rank >= lengths->size() || static_cast<unsigned char>(lengths->at(rank)) < parsed.skipAfter) {
                shorter.push_back(rank);
                if (shorter.size() > kShorterAtMost)
                    return std::nullopt;
            }
        }
        Access a;
        a.kind = Access::Kind::Walk;
        a.spread = true;
        a.estimate = m_info.rows - qint64(shorter.size());
        a.knownPhones = m_info.phones - confirmedPhones(shorter, QString(), {});
        a.path = AccessPath::NameIndexCounted;
        a.text
            = u"a name at least %1 long: %2 rows by the lengths of the names"_s.arg(parsed.skipAfter).arg(a.estimate);
        a.nameRanks = everyRankBut(shorter);
        return a;
    }

    // Beside other conditions, the ranks of a name that matches all but a few rows, to be met with theirs in one
    // pass over their columns; nothing for a name alone.
    std::shared_ptr<const RankSet> everyRankBut(const std::vector<qint64>& excluded) const
    {
        if (m_rankSetOf == 0)
            return nullptr;
        auto ranks = std::make_shared<RankSet>(m_rankSetOf);
        for (qint64 rank : excluded)
            ranks->remove(rank);
        return ranks;
    }

    // A name of % alone: every row whose name is present, which the few absent ones tell from the name index without
    // reading the table. Nothing when the absent names are too many to add up: more than a hundredth of the rows (a
    // directory's share of unnamed listings grows with it) and more than 20,000.
    std::optional<Access> presentNameAccess(const NamePattern& parsed)
    {
        const qint64 kAbsentAtMost = std::max<qint64>(20'000, m_info.rows / 100);
        if (!parsed.runs.empty() || !parsed.anyAfter || parsed.skipAfter != 0)
            return std::nullopt;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        prepare(q,
            u"SELECT rank, phones FROM "_s + m_search + hint(index(m_table, "name")) + u" WHERE lname IS NULL LIMIT "_s
                + QString::number(kAbsentAtMost + 1));
        if (!q.exec())
            throw databaseError(q);
        std::vector<qint64> absent;
        qint64 absentPhones = 0;
        while (q.next()) {
            absent.push_back(q.value(0).toLongLong());
            absentPhones += q.value(1).toLongLong();
        }
        if (qint64(absent.size()) > kAbsentAtMost)
            return std::nullopt;
        Access a;
        a.kind = Access::Kind::Walk;
        a.spread = true;
        a.estimate = m_info.rows - qint64(absent.size());
        a.knownPhones = m_info.phones - absentPhones;
        a.path = AccessPath::NameIndexCounted;
        a.text = u"every present name: %1 rows, %2 absent"_s.arg(a.estimate).arg(absent.size());
        a.nameRanks = everyRankBut(absent);
        return a;
    }

    // The lengths of the names as the name index keeps them, whole; nothing when it keeps none.
    std::optional<QByteArray> nameLengths()
    {
        if (m_dialect.engine() == SqlDialect::Postgres)
            return fetchPostgresList(
                m_db, (u"SELECT postings FROM "_s + m_pieces + u" WHERE gram = $1"_s).toUtf8(), nameLengthsPiece());
        SqliteListSource pieces(m_db, m_info.schema, namePieces(m_table));
        std::optional<ListStream> stream = pieces.openBytes(nameLengthsPiece());
        if (!stream)
            return std::nullopt;
        QByteArray bytes(stream->size, Qt::Uninitialized);
        if (!bytes.isEmpty())
            stream->read(0, bytes.data(), bytes.size());
        return bytes;
    }

    // A letter, a pair or three letters anywhere in the name: the totals stored with its list are the count, and
    // when the rows are a quarter of the table or more, their first ones are found at once by walking the result
    // order; decoding a list of millions of rows for the first screen would cost more. (A smaller share stays
    // with the list: reading such a result to its end by a walk would be a pass over the whole table.)
    std::optional<Access> commonGramAccess(const NamePattern& parsed)
    {
        if (parsed.runs.size() != 1 || !parsed.openEnd())
            return std::nullopt;
        const PatternRun& run = parsed.runs.front();
        if (!run.anyBefore || run.skipBefore > 0 || run.letters.size() > 3)
            return std::nullopt;
        const QString gram
            = QString::fromUcs4(reinterpret_cast<const char32_t*>(run.letters.constData()), run.letters.size());
        QSqlQuery q = gramStatement(run.letters.size() == 3 ? m_trigrams : m_pieces, u"rows, phones"_s);
        q.addBindValue(gram);
        if (!q.exec())
            throw databaseError(q);
        Access a;
        if (!q.next()) {
            a.kind = Access::Kind::Empty;
            a.text = u"no name holds "_s + gram;
            return a;
        }
        a.estimate = q.value(0).toLongLong();
        if (a.estimate * 4 <= m_info.rows)
            return std::nullopt;
        a.kind = Access::Kind::Walk;
        a.spread = true;
        a.knownPhones = q.value(1).toLongLong();
        a.path = AccessPath::NameIndexCounted;
        a.text = u"name holds %1: %2 rows by the name index"_s.arg(gram).arg(a.estimate);
        return a;
    }

    static Access candidatesAccess(NameMatch match, const QString& pattern)
    {
        Access a;
        a.estimate = qint64(match.ranks.size());
        const QString found = source(match);
        if (match.ranks.empty()) {
            a.kind = Access::Kind::Empty;
            a.text = u"no name matches "_s + pattern;
            return a;
        }
        a.kind = Access::Kind::Candidates;
        a.candidates = std::make_shared<std::vector<qint64>>(std::move(match.ranks));
        a.nameRanks = match.rankSet;
        a.exact = match.exact;
        if (a.exact)
            a.knownPhones = match.phones;
        a.path = match.byText ? AccessPath::NameText : a.exact ? AccessPath::NameIndex : AccessPath::NameIndexChecked;
        a.text = u"%1: %2 rows%3"_s.arg(found).arg(a.estimate).arg(a.exact ? QString() : u", each checked"_s);
        return a;
    }

    static QString source(const NameMatch& match)
    {
        return match.byText ? u"name index, a pass over the names' text"_s : u"name index"_s;
    }

    // Reads columns of the row of one gram in the pieces or the trigrams of the name index.
    QSqlQuery gramStatement(const QString& table, const QString& columns)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        prepare(q, u"SELECT "_s + columns + u" FROM "_s + table + u" WHERE gram = ?"_s);
        return q;
    }

    // The entries of the posting lists the name index walks for a pattern (see matchNames): the trigrams of its
    // runs of three letters or more, or, when it has none, the lists of its letters and pairs.
    qint64 listEntries(const NamePattern& parsed)
    {
        const bool longRun = std::any_of(
            parsed.runs.begin(), parsed.runs.end(), [](const PatternRun& r) { return r.letters.size() >= 3; });
        QSqlQuery pieces = gramStatement(m_pieces, u"rows"_s);
        QSqlQuery trigrams = gramStatement(m_trigrams, u"rows"_s);
        const auto rowsOf = [](QSqlQuery& q, const QList<uint>& letters, qsizetype from, qsizetype n) {
            q.addBindValue(QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()) + from, n));
            if (!q.exec())
                throw databaseError(q);
            return q.next() ? q.value(0).toLongLong() : 0;
        };
        qint64 entries = 0;
        for (const PatternRun& run : parsed.runs) {
            if (run.letters.size() >= 3) {
                for (qsizetype j = 0; j + 3 <= run.letters.size(); ++j)
                    entries += rowsOf(trigrams, run.letters, j, 3);
            } else if (!longRun) {
                entries += rowsOf(pieces, run.letters, 0, run.letters.size());
            }
        }
        return entries;
    }

    // The rows of a name pattern as the name index finds them: by a pass over the names' text when that costs less
    // than the walk of the lists of its runs, or when the lists cannot settle the pattern; by the lists otherwise.
    std::optional<NameMatch> matchInNameIndex(
        const QString& pattern, size_t keepRanks = std::numeric_limits<size_t>::max())
    {
        const NamePattern parsed = parseNamePattern(pattern);
        if (const std::optional<NameTextPattern> text = NameTextPattern::compile(parsed)) {
            const NameIndexEstimate estimate {listEntries(parsed), listsSettle(parsed), m_info.rows, text->letters(),
                m_dialect.engine() == SqlDialect::Postgres};
            if (passOverNameText(estimate)) {
                if (std::optional<NameMatch> match = passOverNames(*text,
                        NameTextPass {.keepRanks = keepRanks, .ranges = {}, .only = nullptr, .rankSetOf = m_info.rows}))
                    return match;
            }
        }
        return matchInLists(pattern, keepRanks);
    }

    // The rows of the names' text that match, within the ranges (every rank when there are none); nothing when the
    // name index keeps no text.
    std::optional<NameMatch> passOverNames(const NameTextPattern& pattern, const NameTextPass& pass)
    {
        if (m_dialect.engine() == SqlDialect::Postgres) {
            const std::optional<QByteArray> restarts = fetchPostgresList(
                m_db, (u"SELECT restarts FROM "_s + m_pieces + u" WHERE gram = $1"_s).toUtf8(), nameTextPiece());
            const auto lock = std::make_shared<std::mutex>();
            return passOverOpenedNames(pattern, pass, [&]() -> std::optional<StoredNameText> {
                std::optional<ListStream> stream = openPostgresStream(m_db, m_pieces, nameTextPiece(), lock);
                if (!stream)
                    return std::nullopt;
                StoredNameText text {std::move(*stream), {}};
                text.restarts = decodeRestarts(restarts.value_or(QByteArray()), text.stream.size);
                return text;
            });
        }
        SqliteListSource pieces(m_db, m_info.schema, namePieces(m_table));
        return passOverOpenedNames(pattern, pass, [&] { return pieces.openText(nameTextPiece()); });
    }

    // The pass over the text that open opens, once for each thread: nothing when the first opening finds no text.
    template <typename Open>
    std::optional<NameMatch> passOverOpenedNames(const NameTextPattern& pattern, const NameTextPass& pass, Open open)
    {
        std::optional<StoredNameText> first = open();
        if (!first)
            return std::nullopt;
        return scanNameText(
            pattern,
            [&]() -> std::optional<StoredNameText> {
                if (first)
                    return std::exchange(first, std::nullopt);
                return open();
            },
            pass);
    }

    std::optional<NameMatch> matchInLists(const QString& pattern, size_t keepRanks)
    {
        if (m_dialect.engine() == SqlDialect::Postgres) {
            const QByteArray pieces = (u"SELECT postings FROM "_s + m_pieces + u" WHERE gram = $1"_s).toUtf8();
            const QByteArray trigrams = (u"SELECT postings FROM "_s + m_trigrams + u" WHERE gram = $1"_s).toUtf8();
            return matchNames(
                pattern,
                [&](const QString& gram, bool trigram) -> std::optional<PostingListReader> {
                    std::optional<QByteArray> list = fetchPostgresList(m_db, trigram ? trigrams : pieces, gram);
                    if (!list)
                        return std::nullopt;
                    return PostingListReader(std::move(*list));
                },
                keepRanks,
                [&]() -> std::optional<ListStream> {
                    std::optional<QByteArray> lengths = fetchPostgresList(m_db, pieces, nameLengthsPiece());
                    if (!lengths)
                        return std::nullopt;
                    ListStream stream;
                    stream.size = lengths->size();
                    stream.read = [bytes = std::move(*lengths)](qsizetype offset, char* to, qsizetype n) {
                        std::copy_n(bytes.constData() + offset, n, to);
                    };
                    return stream;
                },
                m_rankSetOf);
        }
        SqliteListSource pieces(m_db, m_info.schema, namePieces(m_table));
        SqliteListSource trigrams(m_db, m_info.schema, nameTrigrams(m_table));
        return matchNames(
            pattern, [&](const QString& gram, bool trigram) { return (trigram ? trigrams : pieces).open(gram); },
            keepRanks, [&] { return pieces.openBytes(nameLengthsPiece()); }, m_rankSetOf);
    }

    Access namePrefixAccess(const QString& pattern, const NamePattern& parsed)
    {
        const QString prefix = parsed.prefix();
        const bool prefixOnly = parsed.prefixOnly();
        Access a;
        a.index = index(m_table, "name");
        a.where = u"s.lname >= ? AND s.lname < ?"_s;
        a.values = {prefix, prefixEnd(prefix)};
        const auto known = m_spellings.find(std::make_pair(int(m_table), prefix));
        const auto [rows, phones] = known != m_spellings.end()
            ? std::make_pair(known->second.rows, known->second.phones)
            : namesBetween(prefix, a.values[1].toString());
        a.estimate = rows;
        a.exact = prefixOnly;
        if (a.exact)
            a.knownPhones = phones;
        if (rows == 0) {
            a.kind = Access::Kind::Empty;
            a.text = u"no name begins with "_s + prefix;
            return a;
        }
        a.kind = Access::Kind::Index;
        a.path = AccessPath::NamePrefixIndex;
        a.text = u"name prefix on %1 (%2 rows)"_s.arg(a.index).arg(rows);
        // Few rows sort at no cost; many are better read from where their spellings stand in the result order.
        if (rows > 2000) {
            if (std::optional<std::vector<RankRange>> ranges = cachedSpellingRanges(prefix, rows, phones)) {
                a.kind = Access::Kind::NameRanges;
                a.ranges = std::move(*ranges);
                a.path = AccessPath::NamePrefixRanges;
                a.text = u"name prefix: %1 rows in %2 result-order ranges of its spellings"_s.arg(rows).arg(
                    a.ranges.size());
                // The rest of the pattern is settled by a pass over the names of the ranges alone.
                if (std::optional<NameTextPattern> text
                    = prefixOnly ? std::nullopt : NameTextPattern::compile(parsed)) {
                    if (std::optional<NameMatch> match = passOverNames(*text,
                            NameTextPass {.keepRanks = std::numeric_limits<size_t>::max(),
                                .ranges = a.ranges,
                                .only = nullptr,
                                .rankSetOf = m_info.rows})) {
                        Access found = candidatesAccess(std::move(*match), pattern);
                        found.text = a.text + u"; "_s + found.text;
                        return found;
                    }
                }
                const qint64 entries = prefixOnly ? 0 : listEntries(parsed);
                if (!prefixOnly && entries > rows * kCheckCost) {
                    // The lists of the rest of the pattern are far longer than the ranges: filtering the rows of
                    // the ranges costs less than walking those lists.
                    a.path = AccessPath::NameRangesFiltered;
                    a.text += u"; filtered along the ranges (the name index would walk %1 entries)"_s.arg(entries);
                } else if (!prefixOnly) {
                    // The rest of the pattern usually leaves few of those rows: find them in the name index's lists
                    // (a pass over the names' text would read every name, not those of the ranges).
                    if (std::optional<NameMatch> match = matchInLists(pattern, std::numeric_limits<size_t>::max())) {
                        // The index settled the whole pattern: its rows are the answer.
                        if (match->exact)
                            return candidatesAccess(std::move(*match), pattern);
                        auto inRanges = std::make_shared<std::vector<qint64>>();
                        for (qint64 rank : match->ranks) {
                            for (const RankRange& r : a.ranges) {
                                if (rank >= r.begin && rank < r.end) {
                                    inRanges->push_back(rank);
                                    break;
                                }
                            }
                        }
                        a.text += u", %1 of them hold the rest of the pattern"_s.arg(inRanges->size());
                        if (qint64(inRanges->size()) * kCheckCost <= rows) {
                            a.inRanges = inRanges;
                            a.estimate = qint64(inRanges->size());
                            a.path = AccessPath::NameRangesIndexed;
                        } else {
                            a.path = AccessPath::NameRangesFiltered;
                            a.text += u"; filtered along the ranges"_s;
                        }
                    }
                }
            }
        }
        return a;
    }

    // The rows and phones of the present names from `from` (included) to `to` (excluded), from the places in name
    // order of the first row at or past each end (the end of the present names when there is none).
    std::pair<qint64, qint64> namesBetween(const QString& from, const QString& to)
    {
        const QString first = u"SELECT lpos, lphones FROM "_s + m_search + hint(index(m_table, "name"))
            + u" WHERE lname >= ? ORDER BY lname, lpos LIMIT 1"_s;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        prepare(q,
            u"SELECT 0, lpos, lphones FROM ("_s + first + u") AS f UNION ALL SELECT 1, lpos, lphones FROM ("_s + first
                + u") AS t UNION ALL SELECT 2, lpos + 1, lphones + phones FROM (SELECT lpos, lphones, phones FROM "_s
                + m_search + hint(index(m_table, "name"))
                + u" WHERE lname IS NOT NULL ORDER BY lname DESC, lpos DESC LIMIT 1) AS e"_s);
        q.addBindValue(from);
        q.addBindValue(to);
        if (!q.exec())
            throw databaseError(q);
        std::optional<std::pair<qint64, qint64>> places[3];
        while (q.next())
            places[std::clamp(q.value(0).toInt(), 0, 2)] = {q.value(1).toLongLong(), q.value(2).toLongLong()};
        if (!places[0])
            return {0, 0};
        const auto past = places[1] ? *places[1] : places[2].value_or(*places[0]);
        return {past.first - places[0]->first, past.second - places[0]->second};
    }

    // matches and phones: of the prefix, remembered with its ranges.
    std::optional<std::vector<RankRange>> cachedSpellingRanges(const QString& prefix, qint64 matches, qint64 phones)
    {
        constexpr size_t kMostRemembered = 1024;
        const auto key = std::make_pair(int(m_table), prefix);
        if (const auto found = m_spellings.find(key); found != m_spellings.end())
            return found->second.ranges;
        std::optional<std::vector<RankRange>> ranges = spellingRanges(prefix, matches);
        if (ranges) {
            if (m_spellings.size() >= kMostRemembered)
                m_spellings.clear();
            m_spellings.emplace(key, Spellings {*ranges, matches, phones});
        }
        return ranges;
    }

    // The result is ordered by the name as written, so the rows whose name starts with one spelling of the
    // prefix (Иванов, ИВАНОВ) stand together. Finds those ranges, each from one of its rows: the index of the names
    // as written gives where the spelling starts and where the names have passed it. Nothing when the spellings
    // are too many or do not account for every match.
    std::optional<std::vector<RankRange>> spellingRanges(const QString& prefix, qint64 matches)
    {
        const QString written = index(m_table, "written");
        auto rawName = [&](qint64 rank) -> std::optional<QByteArray> {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            prepare(q, u"SELECT name FROM "_s + m_search + u" WHERE rank = ?"_s);
            q.addBindValue(rank);
            if (!q.exec())
                throw databaseError(q);
            if (!q.next() || q.value(0).isNull())
                return std::nullopt;
            return q.value(0).toString().toUtf8();
        };
        // The first rank whose name is not less than each of two keys (past the end when none is).
        auto bounds = [&](const QByteArray& from, const QByteArray& to) {
            const QString first
                = u"SELECT rank FROM "_s + m_search + hint(written) + u" WHERE name >= ? ORDER BY name, rank LIMIT 1"_s;
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            prepare(q,
                u"SELECT 0, rank FROM ("_s + first + u") AS f UNION ALL SELECT 1, rank FROM ("_s + first + u") AS t"_s);
            q.addBindValue(QString::fromUtf8(from));
            q.addBindValue(QString::fromUtf8(to));
            if (!q.exec())
                throw databaseError(q);
            RankRange range {m_info.rows + 1, m_info.rows + 1};
            while (q.next())
                (q.value(0).toInt() == 0 ? range.begin : range.end) = q.value(1).toLongLong();
            return range;
        };
        const qsizetype letters = prefix.toUcs4().size();
        std::vector<RankRange> ranges;
        qint64 covered = 0;
        while (covered < matches) {
            if (int(ranges.size()) == kMostSpellings)
                return std::nullopt;
            QString sql = u"SELECT rank FROM "_s + m_search + hint(index(m_table, "name"))
                + u" WHERE lname >= ? AND lname < ?"_s;
            QVariantList values {prefix, prefixEnd(prefix)};
            for (const RankRange& r : ranges) {
                sql += u" AND NOT (rank >= ? AND rank < ?)"_s;
                values << r.begin << r.end;
            }
            QSqlQuery uncovered(m_db);
            uncovered.setForwardOnly(true);
            prepare(uncovered, sql + u" LIMIT 1"_s);
            for (const QVariant& v : values)
                uncovered.addBindValue(v);
            if (!uncovered.exec())
                throw databaseError(uncovered);
            if (!uncovered.next())
                return std::nullopt;
            const qint64 rank = uncovered.value(0).toLongLong();
            const std::optional<QByteArray> name = rawName(rank);
            if (!name)
                return std::nullopt;
            const QList<uint> ucs4 = QString::fromUtf8(*name).toUcs4();
            const QByteArray spelling
                = QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), std::min(letters, ucs4.size()))
                      .toUtf8();
            const RankRange range = bounds(spelling, spelling + QByteArray("\xF4\x8F\xBF\xBF"));
            if (!(range.begin <= rank && rank < range.end))
                return std::nullopt;
            ranges.push_back(range);
            covered += range.end - range.begin;
        }
        if (covered != matches)
            return std::nullopt;
        std::sort(
            ranges.begin(), ranges.end(), [](const RankRange& x, const RankRange& y) { return x.begin < y.begin; });
        return ranges;
    }

    const QSqlDatabase& m_db;
    StatementDialect m_dialect;
    const StructureInfo& m_info;
    DirectoryTable m_table;
    SpellingCache& m_spellings;
    QString m_base;
    QString m_search;
    QString m_values;
    QString m_trigrams;
    QString m_pieces;
    QString m_columns;
    QString m_meta;
    qint64 m_rankSetOf = 0; // the table's rows, when a name's match is to keep the set of its ranks
};

bool sameSearch(const SearchQuery& a, const SearchQuery& b)
{
    return a.table == b.table && a.hasWhere == b.hasWhere && a.conditions == b.conditions
        && a.ownerOfPhone == b.ownerOfPhone && a.yo == b.yo;
}

// Structures built with ё and е folded otherwise than a search asks still answer it exactly when none of its values
// holds either letter: folding changes only the matches of those letters.
bool foldingAnswers(const StructureInfo& structures, const SearchQuery& query)
{
    if (structures.yo == query.yo)
        return true;
    if (query.ownerOfPhone)
        return !holdsYoOrYe(*query.ownerOfPhone);
    if (!query.hasWhere)
        return true;
    return std::none_of(
        query.conditions.begin(), query.conditions.end(), [](const Condition& c) { return holdsYoOrYe(c.value); });
}

QString foldingReason(const StructureInfo& structures)
{
    return structures.yo == YoLetters::Same
        ? u"the search structures were built with ё as е ([search] yo=same), this search keeps them apart"_s
        : u"the search structures were built with ё and е apart, this search takes them as one ([search] yo=same)"_s;
}

} // namespace

Planner::Planner(QString connectionName, SqlDialect dialect, QString personsSchema, QString enterprisesSchema,
    StructureInspector inspector)
    : m_connectionName(std::move(connectionName)),
      m_dialect(dialect),
      m_personsSchema(std::move(personsSchema)),
      m_enterprisesSchema(std::move(enterprisesSchema)),
      m_inspector(std::move(inspector))
{
}

Planner::~Planner() = default;

const StructureInfo& Planner::info(DirectoryTable table)
{
    std::optional<StructureInfo>& known = table == DirectoryTable::Persons ? m_persons : m_enterprises;
    if (!known) {
        StructureInfo found = m_inspector(table);
        found.schema = table == DirectoryTable::Persons ? m_personsSchema : m_enterprisesSchema;
        known = std::move(found);
    }
    return *known;
}

const QStringList& Planner::nameWords(DirectoryTable table)
{
    std::optional<QStringList>& known = table == DirectoryTable::Persons ? m_personsWords : m_enterpriseWords;
    if (known)
        return *known;
    QStringList words;
    if (info(table).usable) {
        const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        const bool sqlite = StatementDialect(m_dialect).isSqlite();
        const QString schema = table == DirectoryTable::Persons ? m_personsSchema : m_enterprisesSchema;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        prepare(q,
            sqlite ? u"SELECT count(*) FROM "_s + (schema.isEmpty() ? QString() : schema + u'.')
                    + u"sqlite_master WHERE name = ?"_s
                   : u"SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() AND "
                     "table_name = ?"_s);
        q.addBindValue(structures::nameWords(table));
        if (!q.exec() || !q.next())
            throw databaseError(q);
        if (q.value(0).toInt() == 1) {
            prepare(q,
                u"SELECT word FROM "_s + qualified(table, structures::nameWords(table))
                    + u" ORDER BY rows DESC, word"_s);
            if (!q.exec())
                throw databaseError(q);
            while (q.next())
                words << q.value(0).toString();
        }
    }
    known = std::move(words);
    return *known;
}

QString Planner::qualified(DirectoryTable table, const QString& name) const
{
    const QString& schema = table == DirectoryTable::Persons ? m_personsSchema : m_enterprisesSchema;
    return schema.isEmpty() ? name : schema + u'.' + name;
}

StructureInfo Planner::inspect(const QSqlDatabase& db, SqlDialect dialect, const QString& schema, DirectoryTable table,
    const std::optional<QString>& fileStamp)
{
    StructureInfo info;
    info.schema = schema;
    const StatementDialect text(dialect);
    const bool sqlite = text.isSqlite();
    const QString prefix = schema.isEmpty() ? QString() : schema + u'.';
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QStringList needed {metaTable(), searchTable(table), valuesTable(table), nameTrigrams(table),
        namePieces(table), rankColumns(table)};
    const QString objects = sqlite ? u"SELECT count(*) FROM "_s + prefix + u"sqlite_master WHERE name IN ("_s
                                   : u"SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                     "current_schema() AND table_name IN ("_s;
    prepare(q, objects + marks(needed.size()) + u')');
    for (const QString& name : needed)
        q.addBindValue(name);
    if (!q.exec() || !q.next())
        throw databaseError(q);
    if (q.value(0).toInt() != needed.size()) {
        info.reason = u"no search structures"_s;
        return info;
    }
    // The format first: a catalogue of another format may lack the columns asked for below.
    prepare(q, u"SELECT format FROM "_s + prefix + metaTable() + u" WHERE tbl = ?"_s);
    q.addBindValue(tableName(table));
    if (!q.exec())
        throw databaseError(q);
    if (!q.next()) {
        info.reason = u"no search structures for this table"_s;
        return info;
    }
    if (q.value(0).toInt() != kFormat) {
        info.reason = u"search structures of another format (dirdesk-data index or a new load builds them anew)"_s;
        return info;
    }
    const QString currentStamp = sqlite ? u"?"_s : u"("_s + postgresStampQuery(u"?"_s, u"current_schema()"_s) + u')';
    // How the structures fold ё and е: a catalogue written before the setting existed has no column for it, and its
    // structures keep the two letters apart.
    prepare(q, u"SELECT * FROM "_s + prefix + metaTable() + u" WHERE tbl = ?"_s);
    q.addBindValue(tableName(table));
    if (!q.exec())
        throw databaseError(q);
    const int yoAt = q.record().indexOf(yoColumn());
    if (q.next() && yoAt >= 0 && q.value(yoAt).toInt() == 1)
        info.yo = YoLetters::Same;
    prepare(q,
        u"SELECT rows, phones, maxrowid, CAST(fresh AS integer), stamp, "_s + currentStamp + u", (SELECT max("_s
            + text.rowId() + u") FROM "_s + prefix + tableName(table) + u") FROM "_s + prefix + metaTable()
            + u" WHERE tbl = ?"_s);
    q.addBindValue(
        sqlite ? QVariant(fileStamp.value_or(QString())) : QVariant(stampedTables(tableName(table)).join(u',')));
    q.addBindValue(tableName(table));
    if (!q.exec())
        throw databaseError(q);
    if (!q.next()) {
        info.reason = u"no search structures for this table"_s;
        return info;
    }
    if (q.value(3).toInt() != 1 || q.value(2).toLongLong() != q.value(6).toLongLong()) {
        info.reason = u"search structures are stale (the table was changed after they were built)"_s;
        return info;
    }
    if (q.value(4).isNull() || q.value(4).toString() != q.value(5).toString()) {
        info.reason
            = u"search structures were built from other content than the table holds now (stamp %1, now %2)"_s.arg(
                q.value(4).toString(), q.value(5).toString());
        return info;
    }
    info.usable = true;
    info.rows = q.value(0).toLongLong();
    info.phones = q.value(1).toLongLong();
    return info;
}

const char* accessPathName(AccessPath path)
{
    switch (path) {
    case AccessPath::Nothing:
        return "nothing";
    case AccessPath::EveryRow:
        return "every-row";
    case AccessPath::PhoneOwner:
        return "phone-owner";
    case AccessPath::Scan:
        return "scan";
    case AccessPath::Walk:
        return "walk";
    case AccessPath::PhoneIndex:
        return "phone-index";
    case AccessPath::ValueIndex:
        return "value-index";
    case AccessPath::HouseAndFlat:
        return "house-and-flat";
    case AccessPath::NamePrefixIndex:
        return "name-prefix-index";
    case AccessPath::NamePrefixRanges:
        return "name-prefix-ranges";
    case AccessPath::NameRangesFiltered:
        return "name-ranges-filtered";
    case AccessPath::NameRangesIndexed:
        return "name-ranges-indexed";
    case AccessPath::NameIndex:
        return "name-index";
    case AccessPath::NameIndexChecked:
        return "name-index-checked";
    case AccessPath::NameIndexCounted:
        return "name-index-counted";
    case AccessPath::NameText:
        return "name-text";
    case AccessPath::NameTextCounted:
        return "name-text-counted";
    case AccessPath::ColumnPass:
        return "column-pass";
    case AccessPath::ColumnPassCounted:
        return "column-pass-counted";
    case AccessPath::CandidatesTooMany:
        return "candidates-too-many";
    }
    return "unknown";
}

std::shared_ptr<const SearchPlan> Planner::plan(const Statement& statement)
{
    const SearchQuery& query = statement.query;
    const StructureInfo& structures = info(query.table);
    if (!structures.usable || !foldingAnswers(structures, query))
        return nullptr;
    // The rows and the count of one search share one plan, whichever of them is asked for first (a window asks for
    // the rows, the support tool for the count); the next search is planned afresh even when it asks the same.
    if (m_lastPlan && m_lastKind != statement.kind && sameSearch(query, m_lastQuery))
        return std::exchange(m_lastPlan, nullptr);
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    std::shared_ptr<const SearchPlan> planned
        = std::make_shared<const SearchPlan>(Planning(db, m_dialect, structures, query.table, m_spellings).plan(query));
    m_lastPlan = planned;
    m_lastQuery = query;
    m_lastKind = statement.kind;
    return planned;
}

QString Planner::explain(const Statement& statement, const SqlRenderer& renderer)
{
    const RenderedStatement rendered = renderer.render(statement);
    QString text = QStringLiteral("statement: %1\nvalues:\n%2\n").arg(rendered.text, describeValues(rendered.values));
    std::shared_ptr<const SearchPlan> planned;
    try {
        planned = plan(statement);
    } catch (const Error& error) {
        return text
            + QStringLiteral("access path: the statement above (the search structures failed: %1)").arg(error.text());
    }
    if (!planned) {
        const StructureInfo& structures = info(statement.query.table);
        return text
            + QStringLiteral("access path: the statement above (%1)")
                  .arg(structures.usable ? foldingReason(structures) : structures.reason);
    }
    text += QStringLiteral("access path: %1\n").arg(planned->description);
    text += QStringLiteral("access kind: %1\n").arg(QLatin1String(accessPathName(planned->path)));
    if (statement.kind == StatementKind::Count) {
        text += QStringLiteral("planned statement: %1\nplanned values:\n%2")
                    .arg(planned->count.text, describeValues(planned->count.values));
    } else if (planned->candidates) {
        text += QStringLiteral("candidates: %1 ranks from the name index").arg(planned->candidates->size());
        if (!planned->confirm.text.isEmpty()) {
            text += QStringLiteral("\nconfirmed by: %1\nvalues:\n%2")
                        .arg(planned->confirm.text, describeValues(planned->confirm.values));
        }
    } else {
        text += QStringLiteral("planned statement: %1\nplanned values:\n%2")
                    .arg(planned->ranks.text, describeValues(planned->ranks.values));
    }
    return text;
}

} // namespace dirdesk
