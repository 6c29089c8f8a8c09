/*
 * Turns a row of variants into the UTF-8 fields that addFields() takes, keeping null apart from
 * empty text.
 */
#include "tools/dirdesk-data/DirectoryWriter.h"

#include <vector>

namespace dirdesk::tooling {

void DirectoryWriter::addRow(const Row& row)
{
    // Owns the bytes that the views in fields point to, so it is filled completely first and must
    // live until addFields() returns.
    std::vector<QByteArray> texts;
    texts.reserve(size_t(row.size()));
    std::vector<Field> fields;
    fields.reserve(size_t(row.size()));
    for (const QVariant& value : row)
        texts.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (row[i].isNull())
            fields.emplace_back(std::nullopt);
        else
            fields.emplace_back(std::string_view(texts[size_t(i)].constData(), size_t(texts[size_t(i)].size())));
    }
    addFields(fields);
}

} // namespace dirdesk::tooling
