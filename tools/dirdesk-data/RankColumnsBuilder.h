#pragma once
// Builds the rank columns (see data/RankColumns.h) from the search table's rows in rank order: for each field
// searched by value, the number of each rank's value among the field's distinct values in code-point order (1 for
// the first; the values table numbers them the same way), and each rank's phones. Engine-neutral: the caller feeds
// the rows and stores the columns.

#include "tools/dirdesk-data/NameIndexBuilder.h"

#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dirdesk::tooling {

class RankColumnsBuilder {
public:
    explicit RankColumnsBuilder(QStringList fields);

    // values: one per field, in the order given, nothing for an absent one. Ranks ascend from 1.
    void add(qint64 rank, const std::vector<std::optional<std::string_view>>& values, qint64 phones);
    // Each field's column under the field's name, and the phones under "phones".
    void forEachColumn(const NameIndexBuilder::Visit& visit) const;

private:
    struct Field {
        QString name;
        std::unordered_map<std::string, quint32> seen; // value: its number in the order first seen, from 1
        std::vector<quint32> byRank; // the number first seen, 0 for none
    };
    std::vector<Field> m_fields;
    std::vector<qint64> m_phones;
};

} // namespace dirdesk::tooling
