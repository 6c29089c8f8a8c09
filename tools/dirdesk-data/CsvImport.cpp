#include "tools/dirdesk-data/CsvImport.h"

#include "data/Error.h"
#include "tools/dirdesk-data/Progress.h"

#include <QFile>

#include <algorithm>

namespace dirdesk::tooling {

namespace {

// An error of the writer (a full disk ...) passes through the parser's callback unchanged: it is not the
// file's fault and names no line.
struct WriterFailure {
    Error error;
};

QString decodeHeaderName(const CsvField& field, TextEncoding encoding)
{
    std::string utf8;
    if (appendAsUtf8(field.bytes, encoding, utf8))
        return QString::fromLatin1(field.bytes.data(), qsizetype(field.bytes.size()));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed();
}

} // namespace

CsvTableReader::CsvTableReader(DirectoryTable table, TextEncoding encoding) : m_table(table), m_encoding(encoding)
{
    const qsizetype width = directoryColumns(table).size();
    m_ranges.resize(size_t(width));
    m_fields.resize(size_t(width));
}

QString CsvTableReader::fieldName(int column) const
{
    if (column >= 0 && size_t(column) < m_header.size())
        return QStringLiteral("поле %1 (%2)").arg(column + 1).arg(m_header[size_t(column)]);
    return QStringLiteral("поле %1").arg(column + 1);
}

QString CsvTableReader::describe(const CsvError& error) const
{
    return QStringLiteral("строка %1, %2: %3").arg(error.line).arg(fieldName(error.field - 1), error.message);
}

void CsvTableReader::readHeader(const CsvRecord& record)
{
    const QStringList& columns = directoryColumns(m_table);
    std::vector<QString> names;
    QStringList unknown;
    m_source.assign(size_t(columns.size()), -1);
    for (size_t i = 0; i < record.fields.size(); ++i) {
        const QString name = decodeHeaderName(record.fields[i], m_encoding);
        names.push_back(name);
        const qsizetype column = columns.indexOf(name.toLower());
        if (column < 0) {
            unknown << (name.isEmpty() ? QStringLiteral("(пустое имя в позиции %1)").arg(i + 1) : name);
        } else if (m_source[size_t(column)] >= 0) {
            throw Error(QStringLiteral("строка %1: поле %2 названо в заголовке дважды").arg(record.line).arg(name));
        } else {
            m_source[size_t(column)] = int(i);
        }
    }
    if (!unknown.isEmpty()) {
        throw Error(
            QStringLiteral("строка %1: неизвестные поля в заголовке: %2 (таблица %3 знает поля %4)")
                .arg(record.line)
                .arg(unknown.join(QStringLiteral(", ")), tableName(m_table), columns.join(QStringLiteral(", "))));
    }
    QStringList missing;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (m_source[size_t(c)] < 0)
            missing << columns[c];
    }
    if (!missing.isEmpty()) {
        throw Error(QStringLiteral("строка %1: в заголовке нет полей: %2")
                        .arg(record.line)
                        .arg(missing.join(QStringLiteral(", "))));
    }
    m_header = std::move(names);
}

std::optional<std::span<const Field>> CsvTableReader::take(const CsvRecord& record)
{
    if (m_header.empty()) {
        readHeader(record);
        return std::nullopt;
    }
    if (record.fields.size() != m_header.size()) {
        const bool fewer = record.fields.size() < m_header.size();
        const int first = int(std::min(record.fields.size(), m_header.size()));
        throw Error(QStringLiteral("строка %1: полей %2, а в заголовке %3 (%4 %5)")
                        .arg(record.line)
                        .arg(record.fields.size())
                        .arg(m_header.size())
                        .arg(fewer ? QStringLiteral("нет:") : QStringLiteral("лишнее:"), fieldName(first)));
    }
    m_converted.clear();
    for (size_t c = 0; c < m_source.size(); ++c) {
        const int source = m_source[c];
        const CsvField& field = record.fields[size_t(source)];
        if (!field.quoted && field.bytes.empty()) {
            m_fields[c] = std::nullopt;
            continue;
        }
        if (m_encoding == TextEncoding::Utf8) {
            // Valid UTF-8 is taken as it stands, without a copy.
            if (std::optional<QString> problem = checkUtf8(field.bytes))
                throw Error(QStringLiteral("строка %1, %2: %3").arg(field.line).arg(fieldName(source), *problem));
            m_fields[c] = std::string_view(field.bytes);
            continue;
        }
        const size_t start = m_converted.size();
        if (std::optional<QString> problem = appendAsUtf8(field.bytes, m_encoding, m_converted))
            throw Error(QStringLiteral("строка %1, %2: %3").arg(field.line).arg(fieldName(source), *problem));
        m_ranges[c] = {start, m_converted.size() - start};
        m_fields[c] = std::string_view(); // filled below, once m_converted no longer grows
    }
    if (m_encoding != TextEncoding::Utf8) {
        for (size_t c = 0; c < m_source.size(); ++c) {
            if (m_fields[c])
                m_fields[c] = std::string_view(m_converted).substr(m_ranges[c].first, m_ranges[c].second);
        }
    }
    return std::span<const Field>(m_fields);
}

std::vector<Row> readCsvTable(std::string_view bytes, DirectoryTable table, TextEncoding encoding)
{
    CsvTableReader reader(table, encoding);
    CsvParser parser(CsvParser::detectSeparator(bytes));
    std::vector<Row> rows;
    const CsvParser::Sink sink = [&](const CsvRecord& record) {
        const std::optional<std::span<const Field>> fields = reader.take(record);
        if (!fields)
            return;
        Row row;
        for (const Field& field : *fields) {
            row << (field ? QVariant(QString::fromUtf8(field->data(), qsizetype(field->size()))) : QVariant());
        }
        rows.push_back(row);
    };
    if (!parser.feed(bytes, sink) || !parser.finish(sink))
        throw Error(reader.describe(*parser.error()));
    if (!reader.hasHeader())
        throw Error(QStringLiteral("файл пуст: нет строки заголовка"));
    return rows;
}

qint64 importCsvFile(
    const QString& path, DirectoryTable table, TextEncoding encoding, DirectoryWriter& writer, Progress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    writer.beginTable(table);
    progress.begin(tableName(table), file.size());

    CsvTableReader reader(table, encoding);
    std::optional<CsvParser> parser;
    qint64 rows = 0;
    const CsvParser::Sink sink = [&](const CsvRecord& record) {
        if (const std::optional<std::span<const Field>> fields = reader.take(record)) {
            try {
                writer.addFields(*fields);
            } catch (const Error& error) {
                throw WriterFailure {error};
            }
            ++rows;
        }
    };
    try {
        std::vector<char> chunk(size_t(1) << 20);
        qint64 done = 0;
        for (;;) {
            const qint64 n = file.read(chunk.data(), qint64(chunk.size()));
            if (n < 0)
                throw Error(QStringLiteral("ошибка чтения: %1").arg(file.errorString()));
            if (n == 0)
                break;
            const std::string_view bytes(chunk.data(), size_t(n));
            if (!parser)
                parser.emplace(CsvParser::detectSeparator(bytes));
            if (!parser->feed(bytes, sink))
                throw Error(reader.describe(*parser->error()));
            done += n;
            progress.update(done);
        }
        if (!parser)
            parser.emplace(',');
        if (!parser->finish(sink))
            throw Error(reader.describe(*parser->error()));
        if (!reader.hasHeader())
            throw Error(QStringLiteral("файл пуст: нет строки заголовка"));
    } catch (const WriterFailure& failure) {
        progress.end();
        throw failure.error;
    } catch (const Error& error) {
        progress.end();
        throw Error(QStringLiteral("Файл %1, %2").arg(path, error.text()));
    }
    progress.end();
    writer.endTable();
    return rows;
}

} // namespace dirdesk::tooling
