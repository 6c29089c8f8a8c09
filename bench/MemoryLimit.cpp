/*
 * Loads one search table into memory and answers a search by scanning it. The constructor reads
 * the rows in rank order, so a row number means the same row in each column buffer and in
 * m_phones. run turns the query into a list of tests, then takes the first pass that fits: name
 * prefix, single contains pattern, or row by row. The passes have to agree on what matches.
 */
#include "bench/MemoryLimit.h"

#include "data/LowerCase.h"
#include "data/SearchStructures.h"

#include <QSqlQuery>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace dirdesk::bench {

namespace {

// SQL LIKE over UTF-8 with % and _ as the only wildcards (the value and the pattern already lowered).
bool like(const char* s, const char* se, const char* p, const char* pe)
{
    // Steps over one character by its lead byte, so c must stand at the start of a character: 0x41
    // moves one byte, 0xD0 (a Cyrillic letter) two.
    auto next = [](const char* c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        return c + (b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4);
    };
    while (p < pe) {
        if (*p == '%') {
            while (p < pe && *p == '%')
                ++p;
            if (p == pe)
                return true;
            // Tries the rest of the pattern from each character of the value in turn: for "abc"
            // against "a%c", the rest "c" fails at b and matches at c. The value se + 1 only ends
            // the loop.
            for (const char* t = s; t <= se; t = t < se ? next(t) : se + 1) {
                if (like(t, se, p, pe))
                    return true;
            }
            return false;
        }
        if (s >= se)
            return false;
        if (*p == '_') {
            s = next(s);
            ++p;
            continue;
        }
        const char* pn = next(p);
        const char* sn = next(s);
        if (pn - p != sn - s || std::memcmp(p, s, size_t(pn - p)) != 0)
            return false;
        p = pn;
        s = sn;
    }
    return s == se;
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

MemoryLimit::MemoryLimit(const QSqlDatabase& db, const QString& schema, DirectoryTable table)
{
    // This order is also the column order of the SELECT, so value i belongs to m_columns[i], and
    // phones comes right after the last name.
    QStringList names {u"lname"_s, u"lstreet"_s, u"lsettlement"_s, u"lbody"_s, u"house"_s, u"flat"_s, u"phone"_s};
    if (table == DirectoryTable::Enterprises)
        names << u"lcomment"_s;
    for (const QString& name : names)
        m_columns.push_back({name, Column {}});
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(u"SELECT "_s + names.join(u", "_s) + u", phones FROM "_s + schema + u'.' + structures::searchTable(table)
        + u" ORDER BY rank"_s);
    while (q.next()) {
        for (int i = 0; i < int(names.size()); ++i) {
            Column& c = m_columns[size_t(i)].second;
            c.absent.push_back(q.value(i).isNull());
            c.starts.push_back(c.text.size());
            // A NULL becomes an empty text with only its NUL byte, which keeps starts aligned with
            // the rows; absent is what tells it from a real empty value.
            c.text += utf8(q.value(i).toString());
            c.text += '\0';
        }
        m_phones.push_back(q.value(int(names.size())).toLongLong());
    }
}

const MemoryLimit::Column* MemoryLimit::column(const QString& name) const
{
    for (const auto& [n, c] : m_columns) {
        if (n == name)
            return &c;
    }
    return nullptr;
}

MemoryLimit::Result MemoryLimit::run(const SearchQuery& query) const
{
    Result result;
    struct Test {
        const Column* column;
        Comparison comparison;
        std::string value;
    };
    std::vector<Test> tests;
    for (const Condition& c : query.hasWhere ? query.conditions : std::vector<Condition> {}) {
        const QString name = structures::searchColumn(c.column);
        tests.push_back(
            Test {column(name), c.comparison, utf8(c.comparison == Comparison::Equal ? c.value : lowerText(c.value))});
    }
    if (query.ownerOfPhone) {
        // The organisation of the phone, then its rows: two passes.
        const Column* phone = column(u"phone"_s);
        const Column* name = column(u"lname"_s);
        const std::string wanted = utf8(*query.ownerOfPhone);
        std::string owner;
        for (size_t i = 0; i < phone->absent.size(); ++i) {
            if (!phone->absent[i] && phone->value(i) == wanted) {
                owner = std::string(name->value(i));
                break;
            }
        }
        tests = {Test {name, Comparison::Equal, owner}};
    }
    const size_t n = m_phones.size();
    // A name prefix alone: one pass comparing the start of every name, as a desk without an index would have to.
    if (tests.size() == 1 && tests[0].column == column(u"lname"_s) && tests[0].comparison == Comparison::LowerLike) {
        const std::string& p = tests[0].value;
        const size_t wild = p.find_first_of("%_");
        // The first wildcard must come after at least one character, and nothing but % may follow:
        // "ab%" passes with the prefix "ab", while "%ab", "ab_" and "ab%c" go on to the passes
        // below.
        if (wild != std::string::npos && wild > 0 && p.find_first_not_of('%', wild) == std::string::npos) {
            const std::string_view prefix(p.data(), wild);
            const Column& c = *tests[0].column;
            for (size_t i = 0; i < n; ++i) {
                if (!c.absent[i] && c.value(i).starts_with(prefix)) {
                    result.count += m_phones[i];
                    if (result.firstRows.size() < 50)
                        result.firstRows.push_back(qint64(i));
                }
            }
            return result;
        }
    }
    // A single contains pattern: one memmem pass over the whole column, each hit mapped to its row.
    if (tests.size() == 1 && tests[0].comparison == Comparison::LowerLike) {
        const std::string& p = tests[0].value;
        // Only the first and last characters may be wildcards: in "%abc%" the next one after the
        // first is at 4, which is size - 1. "%%" is too short and "%a_c%" has one at 3, so both go
        // row by row.
        if (p.size() > 2 && p.front() == '%' && p.back() == '%' && p.find_first_of("%_", 1) == p.size() - 1) {
            const Column& c = *tests[0].column;
            const char* base = c.text.data();
            const char* at = base;
            const char* end = base + c.text.size();
            while ((at = static_cast<const char*>(memmem(at, size_t(end - at), p.data() + 1, p.size() - 2)))) {
                // The row is the last one starting at or before the hit. With starts 0, 4 and 9, a
                // hit at 5 gives upper_bound index 2, hence row 1.
                const size_t row
                    = size_t(std::upper_bound(c.starts.begin(), c.starts.end(), size_t(at - base)) - c.starts.begin())
                    - 1;
                if (!c.absent[row]) {
                    result.count += m_phones[row];
                    if (result.firstRows.size() < 50)
                        result.firstRows.push_back(qint64(row));
                }
                // Goes on at the next row, so a row holding the text twice counts once; after the
                // last row the remaining length is 0 and memmem finds nothing.
                at = base + (row + 1 < c.starts.size() ? c.starts[row + 1] : c.text.size());
            }
            return result;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        bool ok = true;
        for (const Test& t : tests) {
            // An absent value fails any test, as a comparison with NULL does in SQL. With no tests
            // at all, every row passes.
            if (t.column->absent[i]) {
                ok = false;
                break;
            }
            const std::string_view v = t.column->value(i);
            if (t.comparison == Comparison::LowerLike) {
                const std::string& p = t.value;
                if (p.size() > 2 && p.front() == '%' && p.back() == '%' && p.find_first_of("%_", 1) == p.size() - 1)
                    ok = memmem(v.data(), v.size(), p.data() + 1, p.size() - 2) != nullptr;
                else
                    ok = like(v.data(), v.data() + v.size(), p.data(), p.data() + p.size());
            } else {
                ok = v == t.value;
            }
            if (!ok)
                break;
        }
        if (ok) {
            result.count += m_phones[i];
            if (result.firstRows.size() < 50)
                result.firstRows.push_back(qint64(i));
        }
    }
    return result;
}

} // namespace dirdesk::bench
