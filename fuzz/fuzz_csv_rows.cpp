// Any bytes as a CSV file for the import: the row parser never crashes, hands out the same records (or fails
// at the same line) however the file is cut into chunks, keeps every field and record within its bounds, and the table
// reader turns whatever it gets into rows of the table's width or a clear error.

#include "data/Error.h"
#include "fuzz/FuzzSupport.h"
#include "tools/dirdesk-data/CsvImport.h"
#include "tools/dirdesk-data/CsvParser.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace dirdesk;
using namespace dirdesk::tooling;
using dirdesk::fuzz::check;

namespace {

// Records handed out before a failure stay here beside the error, so two runs are compared on
// both.
struct Parsed {
    std::vector<CsvRecord> records;
    std::optional<CsvError> error;
};

// Feeds the input in the given chunk sizes and whatever is left in one last piece: sizes 5 and 3
// on 20 bytes give feeds of 5, 3 and 12. An empty list feeds everything at once.
Parsed parse(std::string_view input, char separator, const std::vector<size_t>& chunks)
{
    Parsed parsed;
    CsvParser parser(separator);
    const CsvParser::Sink sink = [&](const CsvRecord& record) {
        check(!record.fields.empty(), "a record has at least one field");
        check(record.fields.size() <= size_t(CsvParser::kMaxFields), "a record stays within its field bound");
        check(record.line >= 1, "lines count from 1");
        // Strictly greater, so two records may not claim the same starting line.
        check(parsed.records.empty() || record.line > parsed.records.back().line, "records come in line order");
        for (const CsvField& field : record.fields) {
            check(field.bytes.size() <= CsvParser::kMaxFieldBytes, "a field stays within its bound");
            // A field may start on a later line than its record, as when a quoted field before it
            // holds a line break.
            check(field.line >= record.line, "a field starts within its record");
        }
        parsed.records.push_back(record);
    };
    size_t at = 0;
    bool ok = true;
    for (size_t chunk : chunks) {
        // Feeding stops at the first failure, and finish is then left out too.
        if (!ok || at >= input.size())
            break;
        const size_t n = std::min(chunk, input.size() - at);
        ok = parser.feed(input.substr(at, n), sink);
        at += n;
    }
    if (ok && at < input.size())
        ok = parser.feed(input.substr(at), sink);
    // Empty input reaches the parser through this call alone.
    if (ok)
        ok = parser.finish(sink);
    check(ok == !parser.error().has_value(), "a failure comes with its error");
    if (parser.error()) {
        check(!parser.error()->message.isEmpty() && parser.error()->line >= 1, "an error names its line");
        parsed.error = parser.error();
    }
    return parsed;
}

// Compares an error by line and field, not by its message. The record counts are compared first,
// which keeps the indexing into b within range.
bool same(const Parsed& a, const Parsed& b)
{
    if (a.records.size() != b.records.size() || a.error.has_value() != b.error.has_value())
        return false;
    if (a.error && (a.error->line != b.error->line || a.error->field != b.error->field))
        return false;
    for (size_t r = 0; r < a.records.size(); ++r) {
        const CsvRecord& x = a.records[r];
        const CsvRecord& y = b.records[r];
        if (x.line != y.line || x.fields.size() != y.fields.size())
            return false;
        for (size_t f = 0; f < x.fields.size(); ++f) {
            if (x.fields[f].bytes != y.fields[f].bytes || x.fields[f].quoted != y.fields[f].quoted
                || x.fields[f].line != y.fields[f].line)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    std::vector<size_t> chunks;
    // The provider takes these numbers from the end of the bytes, so the CSV text is the front of
    // the fuzz input and seed files can be close to plain CSV.
    const size_t count = data.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < count; ++i)
        chunks.push_back(data.ConsumeIntegralInRange<size_t>(1, 64));
    const uint8_t flags = data.ConsumeIntegral<uint8_t>();
    const std::string input = data.ConsumeRemainingBytesAsString();

    const char separator = CsvParser::detectSeparator(input);
    const Parsed whole = parse(input, separator, {});
    check(same(whole, parse(input, separator, chunks)), "the chunking does not change the records");
    // The size limit keeps this pass cheap, as it makes one feed call per byte.
    if (input.size() <= 256)
        check(same(whole, parse(input, separator, std::vector<size_t>(input.size(), 1))),
            "byte by byte gives the same records");

    // Bit 0 of the flags picks the table and bit 1 the encoding: 3 means enterprises in
    // Windows-1251.
    const DirectoryTable table = (flags & 1) ? DirectoryTable::Enterprises : DirectoryTable::Persons;
    const TextEncoding encoding = (flags & 2) ? TextEncoding::Cp1251 : TextEncoding::Utf8;
    try {
        const std::vector<Row> rows = readCsvTable(input, table, encoding);
        // The plain parse above serves as the yardstick: the reader may refuse a file that parses,
        // but may not accept one that does not.
        check(!whole.error && !whole.records.empty(), "rows come only from a file that parses and has a header");
        // The header is a record but not a row, so 4 records must give 3 rows.
        check(rows.size() + 1 == whole.records.size(), "one row per record after the header");
        for (const Row& row : rows)
            check(row.size() == directoryColumns(table).size(), "a row has the table's width");
    } catch (const Error& error) {
        // Only Error counts as a proper refusal; another exception leaves the function and ends
        // the run. A failed check aborts, so this handler cannot swallow it.
        check(!error.text().isEmpty(), "an error says what is wrong");
    }
    return 0;
}
