#pragma once
// An incremental CSV reader over bytes (RFC 4180 style): feed it the file in chunks of any size, it hands out
// each complete record. It does no input or output of its own and keeps no state beyond the record being
// read, so it can be fuzzed and fed from any source.
//
// Rules: fields separated by the separator byte; records end at LF, CRLF or a lone CR; a field that starts with
// a double quote is quoted and runs to the next lone quote, "" inside it standing for one quote, and may hold
// separators and line breaks; an unquoted field may not hold a quote. Empty lines are skipped. A UTF-8 byte
// order mark at the very start is skipped. Bytes are passed through as they are (decoding is the caller's).

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dirdesk::tooling {

struct CsvField {
    std::string bytes;
    bool quoted = false; // an unquoted empty field is an absent value, a quoted one ("") the empty text
    std::int64_t line = 0; // where the field starts, 1-based
};

struct CsvRecord {
    std::int64_t line = 0; // where the record starts, 1-based
    std::vector<CsvField> fields;
};

struct CsvError {
    std::int64_t line = 0;
    int field = 0; // 1-based
    QString message;
};

class CsvParser {
public:
    // Called for each complete record; the record is reused after the call returns.
    using Sink = std::function<void(const CsvRecord&)>;

    // A field longer than this is refused (an unterminated quote would otherwise swallow the whole file).
    static constexpr std::size_t kMaxFieldBytes = 1 << 20;
    // A record with more fields, or more bytes, than this is refused, naming the line it starts on. A directory
    // record has at most nine fields of a few dozen bytes; without a bound, a damaged line of millions of
    // separators holds millions of empty fields before the field count is ever compared with the header.
    static constexpr int kMaxFields = 256;
    static constexpr std::size_t kMaxRecordBytes = 4 << 20;

    explicit CsvParser(char separator = ',');

    // Reads the bytes, handing out every record completed in them. Returns false on the first error (see
    // error()); later calls do nothing and return false.
    bool feed(std::string_view bytes, const Sink& sink);
    // The end of the input: hands out a last record without a line break. Returns false on an error (an
    // unterminated quoted field).
    bool finish(const Sink& sink);

    const std::optional<CsvError>& error() const { return m_error; }

    // The separator the header line uses: ';' when its first line has a semicolon and no comma, else ','.
    static char detectSeparator(std::string_view start);

private:
    enum class State {
        RecordStart, // nothing of the record read yet
        FieldStart, // after a separator
        Unquoted,
        Quoted,
        QuoteInQuoted, // a quote inside a quoted field: the closing one, or the first of ""
        Failed,
    };

    void consume(char c, const Sink& sink);
    // False when the record already has the most fields allowed.
    bool startField(bool quoted);
    void endRecord(const Sink& sink);
    void append(char c);
    void fail(const QString& message);
    void refuseRecord(const QString& message);

    char m_separator;
    State m_state = State::RecordStart;
    std::int64_t m_line = 1;
    bool m_afterCr = false;
    int m_bomMatched = 0; // bytes of the byte order mark seen at the start; -1 once past it
    int m_used = 0; // fields of m_record that belong to the record being read
    std::size_t m_recordBytes = 0; // bytes of the record being read so far
    CsvRecord m_record;
    std::optional<CsvError> m_error;
};

} // namespace dirdesk::tooling
