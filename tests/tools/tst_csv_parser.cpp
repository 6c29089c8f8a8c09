// The CSV reader of the import: quoting, absent versus empty values, line breaks, the header, the encodings,
// and bad rows reported with their line and field, whatever the chunks the bytes arrive in.

#include "data/Error.h"
#include "tools/dirdesk-data/CsvImport.h"
#include "tools/dirdesk-data/CsvParser.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::tooling;

// Qt Test keeps the values of a data column by their meta type, and addColumn does not compile for
// a type Qt has not been told about. The macro must stand outside any namespace, hence the
// qualified names.
Q_DECLARE_METATYPE(dirdesk::DirectoryTable)
Q_DECLARE_METATYPE(dirdesk::tooling::TextEncoding)

namespace {

const QByteArray kPersonsHeader = "hidden,name,street,house,body,flat,phone,settlement\n";

// Rows as lines of |-separated values, \N for an absent one; or "error: " and the error text.
QString show(const std::vector<Row>& rows)
{
    QStringList lines;
    for (const Row& row : rows) {
        QStringList values;
        for (const QVariant& value : row)
            values << (value.isNull() ? u"\\N"_s : value.toString());
        lines << values.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

QString readWhole(const QByteArray& bytes, DirectoryTable table, TextEncoding encoding)
{
    try {
        return show(readCsvTable(std::string_view(bytes.constData(), size_t(bytes.size())), table, encoding));
    } catch (const Error& error) {
        return u"error: "_s + error.text();
    }
}

// The same through the incremental reader, fed chunk bytes at a time.
QString readInChunks(const QByteArray& bytes, DirectoryTable table, TextEncoding encoding, int chunk)
{
    try {
        CsvTableReader reader(table, encoding);
        // The separator is found from the whole input before feeding, since a first chunk of one
        // byte would show nothing of the header.
        CsvParser parser(CsvParser::detectSeparator(std::string_view(bytes.constData(), size_t(bytes.size()))));
        std::vector<Row> rows;
        // The sink runs for the header record too; take gives no fields for it, so only data
        // records become rows.
        const CsvParser::Sink sink = [&](const CsvRecord& record) {
            if (const auto fields = reader.take(record)) {
                Row row;
                for (const Field& field : *fields)
                    row << (field ? QVariant(QString::fromUtf8(field->data(), qsizetype(field->size()))) : QVariant());
                rows.push_back(row);
            }
        };
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            const QByteArray part = bytes.mid(at, chunk);
            // The parser's error goes through the reader, which has read the header and can name
            // the field, as in "поле 3 (street)".
            if (!parser.feed(std::string_view(part.constData(), size_t(part.size())), sink))
                throw Error(reader.describe(*parser.error()));
        }
        // finish delivers a last record that has no line break after it, and it is where a quote
        // left open at the end of the input comes to light.
        if (!parser.finish(sink))
            throw Error(reader.describe(*parser.error()));
        // With no bytes no record arrives and nothing has failed so far. The text must equal the
        // one readCsvTable gives, because read() compares the two results in full.
        if (!reader.hasHeader())
            throw Error(u"файл пуст: нет строки заголовка"_s);
        return show(rows);
    } catch (const Error& error) {
        return u"error: "_s + error.text();
    }
}

} // namespace

// Qt Test runs read() and oversizedRecordIsRefused() once for each row that the slot of the same
// name ending in _data adds.
class CsvParserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DirectoryTable>("table");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("expected"); // rows, or "error: " and the start of the error text

        const auto P = DirectoryTable::Persons;
        const auto E = DirectoryTable::Enterprises;
        const auto U = TextEncoding::Utf8;
        // The persons header followed by body.
        const auto csv = [](const QByteArray& body) { return QByteArray(kPersonsHeader + body); };
        const QByteArray crlfHeader = QByteArray(kPersonsHeader).replace("\n", "\r\n");
        const QByteArray crHeader = QByteArray(kPersonsHeader).replace("\n", "\r");
        const QByteArray semicolonHeader = QByteArray(kPersonsHeader).replace(',', ';');

        QTest::newRow("unquoted empty is null, quoted empty is empty text")
            << csv(",\"\",ул. Мира,1,0,,\"\",Хабаровск\n") << P << U << u"\\N||ул. Мира|1|0|\\N||Хабаровск"_s;
        // The pair "" inside quotes stands for one quote, so the last field """" is a single ".
        // The CR LF inside the fourth field is kept as it is, not turned into LF.
        QTest::newRow("doubled quotes, comma, line breaks inside quotes")
            << csv("!,\"ООО \"\"Кедр\"\", филиал\",\"a\nb\",\"c\r\nd\",0,0,\"x,y\",\"\"\"\"\n") << P << U
            << u"!|ООО \"Кедр\", филиал|a\nb|c\r\nd|0|0|x,y|\""_s;
        // A byte order mark left in place would become part of the first name and make "hidden" an
        // unknown field.
        QTest::newRow("byte order mark, CRLF, no line break at the end")
            << QByteArray("\xEF\xBB\xBF" + crlfHeader + "a,b,c,d,e,f,g,h\r\n1,2,3,4,5,6,7,8") << P << U
            << u"a|b|c|d|e|f|g|h\n1|2|3|4|5|6|7|8"_s;
        QTest::newRow("lone CR ends a record, empty lines skipped")
            << QByteArray(crHeader + "\r\ra,b,c,d,e,f,g,h\r\n\n") << P << U << u"a|b|c|d|e|f|g|h"_s;
        // Names are matched without regard to case or surrounding spaces, and values go to the
        // table's column order: Phone comes first in the file and seventh in the row.
        QTest::newRow("header in any order and any case")
            << QByteArray("Phone,SETTLEMENT, name ,Hidden,street,house,body,flat\n7,Амурск,Ким,!,s,1,0,2\n") << P << U
            << u"!|Ким|s|1|0|2|7|Амурск"_s;
        QTest::newRow("semicolons when the header has no comma")
            << QByteArray(semicolonHeader + "a;\"b;c\";;d,e;0;0;1;x\n") << P << U << u"a|b;c|\\N|d,e|0|0|1|x"_s;
        QTest::newRow("trailing separator is an empty last field")
            << csv("a,b,c,d,e,f,g,\n") << P << U << u"a|b|c|d|e|f|g|\\N"_s;
        QTest::newRow("enterprises with comment")
            << QByteArray("comment,hidden,name,street,house,body,flat,phone,settlement\n"
                          "приёмная,,ООО «Кедр»,ул. Мира,1,0,0,123456,Хабаровск\n")
            << E << U << u"\\N|ООО «Кедр»|ул. Мира|1|0|0|123456|Хабаровск|приёмная"_s;
        // The first six bytes of the name are those of Иванов in Windows-1251; the row "invalid
        // UTF-8" below feeds the same bytes as UTF-8 and expects a refusal.
        QTest::newRow("cp1251 bytes") << csv(
            ",\xC8\xE2\xE0\xED\xEE\xE2 \xA8\xEB\xEA\xE0 \xB9\xAB\xBB,\xF3\xEB. \xEC\xE8\xF0\xE0,1,\xE0,0,1,\xB8\n")
                                      << P << TextEncoding::Cp1251 << u"\\N|Иванов Ёлка №«»|ул. мира|1|а|0|1|ё"_s;
        QTest::newRow("header only") << csv("") << P << U << QString();

        QTest::newRow("empty file") << QByteArray() << P << U << u"error: файл пуст"_s;
        QTest::newRow("unknown header field") << QByteArray("extra," + kPersonsHeader + "1,a,b,c,d,e,f,g,h\n") << P << U
                                              << u"error: строка 1: неизвестные поля в заголовке: extra"_s;
        QTest::newRow("comment is unknown to persons") << QByteArray("comment," + kPersonsHeader) << P << U
                                                       << u"error: строка 1: неизвестные поля в заголовке: comment"_s;
        QTest::newRow("missing header fields") << QByteArray("hidden,name,street,house,body,settlement\n") << P << U
                                               << u"error: строка 1: в заголовке нет полей: flat, phone"_s;
        QTest::newRow("field named twice") << QByteArray("name," + kPersonsHeader) << P << U
                                           << u"error: строка 1: поле name названо в заголовке дважды"_s;
        QTest::newRow("too few fields, line counted across a quoted line break")
            << csv("a,\"b\nb\",c,d,e,f,g,h\na,b,c,d,e,f,g\n") << P << U
            << u"error: строка 4: полей 7, а в заголовке 8 (нет: поле 8 (settlement))"_s;
        QTest::newRow("too many fields") << csv("a,b,c,d,e,f,g,h,i\n") << P << U
                                         << u"error: строка 2: полей 9, а в заголовке 8 (лишнее: поле 9)"_s;
        QTest::newRow("unterminated quote names the line it opened on")
            << csv("a,b,c,d,e,f,g,h\na,b,\"c\nd\ne,f\n") << P << U
            << u"error: строка 3, поле 3 (street): кавычка, открывающая поле, не закрыта"_s;
        QTest::newRow("quote inside an unquoted field")
            << csv("a,b,c,d,e,f,g,h\r\na,Ива\"нов,c,d,e,f,g,h\r\n") << P << U
            << u"error: строка 3, поле 2 (name): кавычка внутри поля"_s;
        QTest::newRow("text after a closing quote") << csv("a,\"b\"x,c,d,e,f,g,h\n") << P << U
                                                    << u"error: строка 2, поле 2 (name): после закрывающей кавычки"_s;
        QTest::newRow("invalid UTF-8") << csv(
            "a,b,c,d,e,f,g,h\na,b,c,d,e,f,g,h\n,\xC8\xE2\xE0\xED\xEE\xE2,c,d,e,f,g,h\n")
                                       << P << U
                                       << u"error: строка 4, поле 2 (name): неверная последовательность UTF-8"_s;
        QTest::newRow("UTF-8 cut short at the end of a field") << csv(
            "a,b,c,d,e,f,g,\xD0\n") << P << U << u"error: строка 2, поле 8 (settlement): неполная последовательность"_s;
        // C0 AF is a two-byte form of "/", which UTF-8 allows only as the single byte 2F, so a
        // strict decoder must refuse it.
        QTest::newRow("overlong UTF-8") << csv("a,\xC0\xAF,c,d,e,f,g,h\n") << P << U
                                        << u"error: строка 2, поле 2 (name): неверная последовательность UTF-8"_s;
        // QByteArrayLiteral takes the length from the literal, so the NUL does not cut the text
        // short. The literal is split because \0 followed by 2 would be read as one octal escape.
        QTest::newRow("NUL character") << csv(QByteArrayLiteral("a,b,c,d,e,f,\"1\0"
                                                                "2\",h\n"))
                                       << P << U << u"error: строка 2, поле 7 (phone): символ NUL"_s;
        // 300 commas make 301 fields, but the record is refused at field 257, before its width is
        // compared with the header's 8.
        QTest::newRow("more fields than any record may have")
            << csv(QByteArray(300, ',') + "\n") << P << U << u"error: строка 2, поле 257: в записи больше 256 полей"_s;
        QTest::newRow("byte undefined in cp1251") << csv("a,b,c,d,e,f,g,\x98\n") << P << TextEncoding::Cp1251
                                                  << u"error: строка 2, поле 8 (settlement): байт 0x98"_s;
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(DirectoryTable, table);
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, expected);

        const QString whole = readWhole(bytes, table, encoding);
        // An expected error holds only the start of the message; the chunked readings below must
        // match the message whole.
        if (expected.startsWith(u"error: "))
            QVERIFY2(whole.startsWith(expected), qPrintable(whole));
        else
            QCOMPARE(whole, expected);
        // Chunk boundaries anywhere (inside the byte order mark, a CRLF, a "" or a UTF-8 sequence) change nothing.
        for (int chunk : {1, 2, 3, 7})
            QCOMPARE(readInChunks(bytes, table, encoding, chunk), whole);
    }

    // A damaged record is refused on the line it starts, long before its size or its fields take the memory of
    // the file: separators only, or fields each within their own bound.
    void oversizedRecordIsRefused_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("expected");

        QTest::newRow("20 MB of commas") << QByteArray(20 << 20, ',')
                                         << u"error: строка 3, поле 257: в записи больше 256 полей"_s;
        const QByteArray field(900 * 1024, 'x');
        QTest::newRow("five fields just below their bound, across lines")
            << QByteArray("\"" + field + "\n\"," + field + ',' + field + ',' + field + ',' + field + ",f,g,h")
            << u"error: строка 3, поле 5 (body): запись длиннее 4 МиБ"_s;
    }

    void oversizedRecordIsRefused()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, expected);
        const QByteArray bytes = kPersonsHeader + "a,b,c,d,e,f,g,h\n" + record + "\n";
        const QString result = readWhole(bytes, DirectoryTable::Persons, TextEncoding::Utf8);
        QCOMPARE(result, expected);
    }

    void longFieldIsRefused()
    {
        // An unterminated quote early in a big file must not swallow the file into one field.
        QByteArray bytes = kPersonsHeader + "a,\"";
        // Ten bytes past the bound and no closing quote: the expected error is the length, not the
        // open quote, so the parser must stop before it looks for the end of the input.
        bytes += QByteArray(int(CsvParser::kMaxFieldBytes) + 10, 'x');
        const QString result = readWhole(bytes, DirectoryTable::Persons, TextEncoding::Utf8);
        QVERIFY2(result.startsWith(u"error: строка 2, поле 2 (name): поле длиннее"), qPrintable(result.left(200)));
    }
};

QTEST_GUILESS_MAIN(CsvParserTest)
#include "tst_csv_parser.moc"
