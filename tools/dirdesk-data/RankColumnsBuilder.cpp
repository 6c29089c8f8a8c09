/*
 * Collects rows by rank and turns them into packed number columns. add gives each distinct value a
 * provisional number; forEachColumn, called after the last row, replaces these by sorted places,
 * as the order is known only then.
 */
#include "tools/dirdesk-data/RankColumnsBuilder.h"

#include "data/Error.h"
#include "data/RankColumns.h"
#include "data/SearchStructures.h"

#include <algorithm>

namespace dirdesk::tooling {

namespace {

// Packs a width byte, then each number in that many bytes, lowest first: at width 2 the numbers 1
// and 300 give 02 01 00 2C 01.
NameIndexBuilder::List column(const std::vector<quint32>& numbers, quint64 most)
{
    const int width = RankColumn::widthFor(most);
    NameIndexBuilder::List list;
    list.postings.reserve(qsizetype(1 + numbers.size() * size_t(width)));
    list.postings.append(char(width));
    for (quint32 n : numbers) {
        for (int i = 0; i < width; ++i)
            list.postings.append(char((n >> (8 * i)) & 0xFF));
    }
    list.rows = qint64(numbers.size());
    return list;
}

} // namespace

RankColumnsBuilder::RankColumnsBuilder(QStringList fields)
{
    for (QString& name : fields)
        m_fields.push_back(Field {std::move(name), {}, {}});
}

void RankColumnsBuilder::add(qint64 rank, const std::vector<std::optional<std::string_view>>& values, qint64 phones)
{
    // The rank is not stored, as the position in the vectors stands for it; a gap or repeat would
    // shift later rows.
    if (rank != qint64(m_phones.size()) + 1 || values.size() != m_fields.size() || phones < 0)
        throw Error(QStringLiteral("Строки для поисковых структур идут не по порядку"));
    for (size_t f = 0; f < m_fields.size(); ++f) {
        Field& field = m_fields[f];
        quint32 number = 0;
        if (values[f]) {
            // A value seen before keeps its number; a new one gets the next.
            const auto [at, fresh] = field.seen.try_emplace(std::string(*values[f]), quint32(field.seen.size() + 1));
            number = at->second;
        }
        field.byRank.push_back(number);
    }
    m_phones.push_back(phones);
}

void RankColumnsBuilder::forEachColumn(const NameIndexBuilder::Visit& visit) const
{
    for (const Field& field : m_fields) {
        // The numbers in the order first seen become the places in code-point order, which is UTF-8's byte order.
        std::vector<const std::pair<const std::string, quint32>*> sorted;
        sorted.reserve(field.seen.size());
        for (const auto& entry : field.seen)
            sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        // Slot 0 stays 0, so absent values remain 0. For b, a, none, b the provisional numbers 1,
        // 2, 0, 1 become 2, 1, 0, 2.
        std::vector<quint32> place(field.seen.size() + 1, 0);
        for (size_t i = 0; i < sorted.size(); ++i)
            place[sorted[i]->second] = quint32(i + 1);
        std::vector<quint32> numbers;
        numbers.reserve(field.byRank.size());
        for (quint32 n : field.byRank)
            numbers.push_back(place[n]);
        visit(field.name, column(numbers, sorted.size()));
    }
    std::vector<quint32> phones;
    phones.reserve(m_phones.size());
    qint64 most = 0;
    for (qint64 p : m_phones) {
        most = std::max(most, p);
        // Clamped to the largest quint32, so that a larger count does not wrap round.
        phones.push_back(quint32(std::min<qint64>(p, 0xFFFFFFFF)));
    }
    visit(structures::phonesColumn(), column(phones, quint64(most)));
}

} // namespace dirdesk::tooling
