#pragma once
// CSV files into directory tables: the header row names the fields in any order and any case, every later
// record is one row. An unquoted empty field is an absent value, a quoted empty field "" the empty text.

#include "tools/dirdesk-data/CsvParser.h"
#include "tools/dirdesk-data/DirectoryWriter.h"
#include "tools/dirdesk-data/TextEncoding.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dirdesk::tooling {

class Progress;

// Turns parsed records into rows of one table. Pure: it is fed record by record and does no input or output.
class CsvTableReader {
public:
    CsvTableReader(DirectoryTable table, TextEncoding encoding);

    // The first record is the header (nothing is returned for it); each later one gives a row in the order of
    // directoryColumns(table), valid until the next call. Throws Error naming the line and the field.
    std::optional<std::span<const Field>> take(const CsvRecord& record);

    // The text of a parser error, with the field's name where the header gives one.
    QString describe(const CsvError& error) const;

    bool hasHeader() const { return !m_header.empty(); }

private:
    void readHeader(const CsvRecord& record);
    QString fieldName(int column) const; // 0-based column of the file

    DirectoryTable m_table;
    TextEncoding m_encoding;
    std::vector<QString> m_header; // the names as the file writes them
    std::vector<int> m_source; // for each directory column, its column in the file
    std::string m_converted;
    std::vector<std::pair<std::size_t, std::size_t>> m_ranges;
    std::vector<Field> m_fields;
};

// Reads a whole CSV text held in memory (tests, fuzzing). Throws Error.
std::vector<Row> readCsvTable(std::string_view bytes, DirectoryTable table, TextEncoding encoding);

// Streams the CSV file into the writer as the table's rows (beginTable to endTable) and returns the number of
// rows. Throws Error whose text starts with the file's name.
qint64 importCsvFile(
    const QString& path, DirectoryTable table, TextEncoding encoding, DirectoryWriter& writer, Progress& progress);

} // namespace dirdesk::tooling
