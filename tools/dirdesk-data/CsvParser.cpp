/*
 * Runs a state machine over single bytes: feed() settles a possible byte order mark and passes the
 * text on to consume(), which moves m_state, fills m_record and, through endRecord(), hands the
 * finished record to the sink. All progress lives in members, so a chunk may end anywhere, even
 * inside a CRLF or the mark. finish() must follow the last feed(), since a record without a
 * closing line break is held back until then. The first error is stored in m_error and puts the
 * machine in Failed, which it does not leave.
 */
#include "tools/dirdesk-data/CsvParser.h"

namespace dirdesk::tooling {

namespace {

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

CsvParser::CsvParser(char separator) : m_separator(separator) { }

char CsvParser::detectSeparator(std::string_view start)
{
    const std::size_t end = start.find_first_of("\r\n");
    const std::string_view line = start.substr(0, end);
    // "a;b" gives ';', while "a;b,c" and a line with neither give ','.
    return line.find(';') != std::string_view::npos && line.find(',') == std::string_view::npos ? ';' : ',';
}

bool CsvParser::feed(std::string_view bytes, const Sink& sink)
{
    for (const char c : bytes) {
        if (m_state == State::Failed)
            return false;
        if (m_bomMatched >= 0) {
            if (static_cast<unsigned char>(c) == kBom[m_bomMatched]) {
                // The count outlives the call, so a mark split over two chunks is still
                // recognised.
                if (++m_bomMatched == 3)
                    m_bomMatched = -1;
                continue;
            }
            // Not a byte order mark after all: what looked like its start is text.
            const int matched = m_bomMatched;
            m_bomMatched = -1;
            // Replays the held bytes in order before c itself: for EF BB 41, the first two go
            // through here and 41 through the call below.
            for (int i = 0; i < matched && m_state != State::Failed; ++i)
                consume(static_cast<char>(kBom[i]), sink);
            if (m_state == State::Failed)
                return false;
        }
        consume(c, sink);
    }
    return m_state != State::Failed;
}

bool CsvParser::finish(const Sink& sink)
{
    if (m_bomMatched > 0) {
        const int matched = m_bomMatched;
        m_bomMatched = -1;
        for (int i = 0; i < matched && m_state != State::Failed; ++i)
            consume(static_cast<char>(kBom[i]), sink);
    }
    m_bomMatched = -1;
    switch (m_state) {
    case State::Failed:
        return false;
    case State::RecordStart:
        return true;
    case State::Quoted: {
        // The error names the line where the open field starts; m_line would by now be at the end
        // of the input.
        const CsvField& field = m_record.fields[std::size_t(m_used - 1)];
        m_error = CsvError {field.line, m_used, QStringLiteral("кавычка, открывающая поле, не закрыта до конца файла")};
        m_state = State::Failed;
        return false;
    }
    case State::FieldStart:
        // A separator at the very end: the record ends with an empty field.
        if (!startField(false))
            return false;
        break;
    case State::Unquoted:
    case State::QuoteInQuoted:
        break;
    }
    endRecord(sink);
    return true;
}

void CsvParser::consume(char c, const Sink& sink)
{
    // Read before m_afterCr is overwritten: the LF of a CRLF must not count as a second line
    // below.
    const bool tailOfCrlf = c == '\n' && m_afterCr;
    m_afterCr = c == '\r';
    // Separators, quotes and the ending line break count too; a record of exactly kMaxRecordBytes
    // passes, one byte more is refused.
    if (m_state != State::RecordStart && m_state != State::Failed && ++m_recordBytes > kMaxRecordBytes) {
        refuseRecord(QStringLiteral("запись длиннее 4 МиБ"));
        return;
    }

    switch (m_state) {
    case State::Failed:
        return;
    case State::RecordStart:
        if (isLineBreak(c))
            break; // an empty line, or the LF of a CRLF that ended the record
        m_used = 0;
        m_record.line = m_line;
        m_recordBytes = 1;
        [[fallthrough]];
    case State::FieldStart:
        // The field is opened before its first byte is judged, so a separator or line break here
        // leaves an empty one: "a,,b" gives three fields, "a," and a line break two.
        if (!startField(c == '"'))
            break;
        if (c == '"') {
            m_state = State::Quoted;
        } else if (c == m_separator) {
            m_state = State::FieldStart;
        } else if (isLineBreak(c)) {
            endRecord(sink);
        } else {
            append(c);
            m_state = State::Unquoted;
        }
        break;
    case State::Unquoted:
        if (c == m_separator) {
            m_state = State::FieldStart;
        } else if (isLineBreak(c)) {
            endRecord(sink);
        } else if (c == '"') {
            fail(QStringLiteral("кавычка внутри поля, которое не начинается с кавычки"));
        } else {
            append(c);
        }
        break;
    case State::Quoted:
        if (c == '"')
            m_state = State::QuoteInQuoted;
        else
            append(c);
        break;
    case State::QuoteInQuoted:
        if (c == '"') {
            append('"');
            m_state = State::Quoted;
        } else if (c == m_separator) {
            m_state = State::FieldStart;
        } else if (isLineBreak(c)) {
            endRecord(sink);
        } else {
            fail(QStringLiteral("после закрывающей кавычки ожидался разделитель или конец строки"));
        }
        break;
    }

    // Counted after the switch, so that a field or an error at this byte gets the line the byte
    // stands on.
    if (c == '\r' || (c == '\n' && !tailOfCrlf))
        ++m_line;
}

bool CsvParser::startField(bool quoted)
{
    if (m_used == kMaxFields) {
        refuseRecord(QStringLiteral("в записи больше %1 полей").arg(kMaxFields));
        // refuseRecord() stored m_used, 256; the field refused is the 257th.
        m_error->field = kMaxFields + 1;
        return false;
    }
    if (std::size_t(m_used) < m_record.fields.size()) {
        m_record.fields[std::size_t(m_used)].bytes.clear();
    } else {
        m_record.fields.emplace_back();
    }
    CsvField& field = m_record.fields[std::size_t(m_used)];
    field.quoted = quoted;
    field.line = m_line;
    ++m_used;
    return true;
}

void CsvParser::append(char c)
{
    CsvField& field = m_record.fields[std::size_t(m_used - 1)];
    if (field.bytes.size() >= kMaxFieldBytes) {
        m_error = CsvError {field.line, m_used, QStringLiteral("поле длиннее 1 МиБ (не закрыта кавычка?)")};
        m_state = State::Failed;
        return;
    }
    field.bytes += c;
}

void CsvParser::endRecord(const Sink& sink)
{
    // Cuts off slots left by a longer record: after one of nine fields, a record of three shows
    // the sink just three.
    m_record.fields.resize(std::size_t(m_used));
    m_state = State::RecordStart;
    sink(m_record);
}

void CsvParser::fail(const QString& message)
{
    m_error = CsvError {m_line, m_used, message};
    m_state = State::Failed;
}

void CsvParser::refuseRecord(const QString& message)
{
    m_error = CsvError {m_record.line, m_used, message};
    m_state = State::Failed;
}

} // namespace dirdesk::tooling
