// Operator texts of every character reach the database only as values: with the same text in every field, a
// search runs without error on each engine (SQLite plain and with the search structures, PostgreSQL), its
// statement text is the one a plain text gives, and it finds the one row that holds exactly that text.

#include "data/Directory.h"
#include "data/Error.h"
#include "data/RowQuery.h"
#include "data/SqliteEngine.h"
#include "search/DirectorySearch.h"
#include "tests/support/TestSupport.h"
#include "tools/dirdesk-data/TextEncoding.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

namespace {

struct OperatorText {
    QString label;
    QString text;
    // A lone surrogate cannot be stored: the writers keep U+FFFD in its place, so the search finds nothing.
    bool storable = true;
};

// Each character is framed by its own number, so that every text is unique and none is made only of dots.
QString framed(QChar c, const QString& tag)
{
    return QString(c) + tag + QString(c);
}

const std::vector<OperatorText>& operatorTexts()
{
    static const std::vector<OperatorText> texts = [] {
        std::vector<OperatorText> list;
        for (char16_t cp = 1; cp <= 255; ++cp)
            list.push_back({u"U+%1"_s.arg(int(cp), 4, 16, QLatin1Char('0')), framed(QChar(cp), QString::number(cp))});
        // The desk's own code page: the bytes above 0x7F as the Cyrillic and typographic characters they are.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char16_t cp = tooling::cp1251ToUnicode(static_cast<unsigned char>(byte));
            if (cp >= 0x100)
                list.push_back({u"cp1251 %1"_s.arg(byte, 2, 16), framed(QChar(cp), u"c"_s + QString::number(byte))});
        }
        QString all;
        for (char16_t cp = 1; cp <= 255; ++cp)
            all += QChar(cp);
        list.push_back({u"every code point 1..255 in one text"_s, all});
        list.push_back({u"lone high surrogate"_s, u"s1"_s + QChar(char16_t(0xD800)) + u"x"_s, false});
        list.push_back({u"lone low surrogate"_s, u"s2"_s + QChar(char16_t(0xDC00)), false});
        list.push_back({u"U+FFFF"_s, framed(QChar(char16_t(0xFFFF)), u"ffff"_s)});
        QString longText;
        const QString pieces = u"Ёлкин Иван' \"Ромашка\" 50%_ a\\b; "_s;
        for (int i = 0; longText.size() < 10000; ++i)
            longText += pieces.at(i % pieces.size());
        list.push_back({u"10,000 characters"_s, longText.left(9990) + u"end.10000"_s});
        return list;
    }();
    return texts;
}

// Removes leading and trailing blanks and control characters, as the enterprise phone lookup does.
QString trimmed(const QString& text)
{
    return trimBlanksAndControls(text);
}

// Row i holds text i in every field.
const DirectoryRows& rowsOfTexts()
{
    static const DirectoryRows rows = [] {
        DirectoryRows rows;
        for (const OperatorText& t : operatorTexts()) {
            const QVariant v(t.text);
            rows.persons.push_back(Row {v, v, v, v, v, v, v, v});
            // The phone lookup looks for the trimmed phone.
            rows.enterprises.push_back(Row {v, v, v, v, v, v, QVariant(trimmed(t.text)), v, v});
        }
        return rows;
    }();
    return rows;
}

// SQLite hands the non-character U+FFFF back as U+FFFD (it still finds the row by it).
QString shown(QString text)
{
    return text.replace(QChar(char16_t(0xFFFF)), QChar::ReplacementCharacter);
}

QString statementLine(const QString& explained)
{
    const qsizetype start = explained.indexOf(u"statement: "_s);
    const qsizetype end = explained.indexOf(u"\nvalues:"_s, start);
    return start < 0 || end < 0 ? explained : explained.mid(start, end - start);
}

struct Engine {
    QString name;
    std::unique_ptr<Directory> directory;
};

} // namespace

class OperatorTextsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::vector<Engine> m_engines;

    // The search with text in every field, in one window of one edition.
    static SearchStatements search(const QString& text, const Edition& edition, DirectoryWindow window)
    {
        ConditionBuilder conditions(edition.patternsFor(window));
        if (window == DirectoryWindow::Persons) {
            const PersonsSearchFields fields {.phone = text,
                .body = text,
                .house = text,
                .flat = text,
                .settlement = text,
                .street = text,
                .name = text};
            return buildPersonsSearch(fields, edition, conditions);
        }
        const EnterpriseSearchFields fields {.phone = text,
            .body = text,
            .house = text,
            .flat = text,
            .settlement = text,
            .street = text,
            .department = text,
            .name = text};
        return buildEnterpriseSearch(fields, edition, conditions).statements;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const DirectoryRows rows = rowsOfTexts();
        const QString plain = m_dir.filePath(u"plain"_s);
        const QString structured = m_dir.filePath(u"structured"_s);
        writeSqliteDirectory(plain, rows);
        writeSqliteDirectory(structured, rows, Structures::Built);
        m_engines.push_back({u"sqlite"_s, std::make_unique<Directory>(sqliteAlias(plain))});
        m_engines.push_back({u"sqlite with search structures"_s, std::make_unique<Directory>(sqliteAlias(structured))});
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY2(server, "the PostgreSQL fixture of the test run is not available");
        createPostgresDatabase(*server, u"dirdesk_texts"_s);
        writePostgresDirectory(server->conninfo(u"dirdesk_texts"_s), rows);
        m_engines.push_back({u"postgres"_s, std::make_unique<Directory>(postgresAlias(*server, u"dirdesk_texts"_s))});
    }

    void everyFieldHoldsTheText_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < operatorTexts().size(); ++i)
            QTest::newRow(qPrintable(operatorTexts()[i].label)) << int(i);
    }

    void everyFieldHoldsTheText()
    {
        QFETCH(int, index);
        const OperatorText& t = operatorTexts()[size_t(index)];
        for (const Edition* edition : {&Edition::a(), &Edition::b()}) {
            for (DirectoryWindow window : {DirectoryWindow::Persons, DirectoryWindow::Enterprise}) {
                const SearchStatements statements = search(t.text, *edition, window);
                const SearchStatements plain = search(u"x"_s, *edition, window);
                const DirectoryTable table
                    = window == DirectoryWindow::Persons ? DirectoryTable::Persons : DirectoryTable::Enterprises;
                const Row expected = window == DirectoryWindow::Persons ? rowsOfTexts().persons[size_t(index)]
                                                                        : rowsOfTexts().enterprises[size_t(index)];
                for (Engine& engine : m_engines) {
                    const QString where = u"%1, edition %2, %3 window"_s.arg(engine.name, edition->name,
                        window == DirectoryWindow::Persons ? u"persons"_s : u"enterprise"_s);
                    for (const auto& [mine, reference] :
                        {std::pair {&statements.rows, &plain.rows}, std::pair {&statements.count, &plain.count}}) {
                        QCOMPARE(statementLine(engine.directory->explain(*mine)),
                            statementLine(engine.directory->explain(*reference)));
                    }
                    RowQuery rows(*engine.directory);
                    RowQuery count(*engine.directory);
                    try {
                        rows.setStatement(statements.rows);
                        rows.open();
                        while (rows.canFetchMore())
                            rows.fetchMore();
                        count.setStatement(statements.count);
                        count.open();
                    } catch (const Error& error) {
                        QFAIL(qPrintable(where + u": "_s + error.text()));
                    }
                    if (!t.storable)
                        continue;
                    QVERIFY2(rows.fetchedRowCount() == 1,
                        qPrintable(where + u": rows "_s + QString::number(rows.fetchedRowCount())));
                    QCOMPARE(rows.columns(), directoryColumns(table));
                    for (qsizetype c = 0; c < expected.size(); ++c)
                        QVERIFY2(shown(rows.row(0)[c].toString()) == shown(expected[c].toString()),
                            qPrintable(where + u": column "_s + rows.columns()[c] + u" reads "_s
                                + QString::fromLatin1(rows.row(0)[c].toString().toUtf8().toHex(' '))));
                    QCOMPARE(countBoxText(count), u"1"_s);
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(OperatorTextsTest)
#include "tst_operator_texts.moc"
