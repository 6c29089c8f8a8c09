// The searches on a real engine: rows, order, count and the phone lookup's cursor on the fixture directory.
// Built twice, once per engine, so that both show up in the test run.

#include "data/Directory.h"
#include "data/Error.h"
#include "data/Logging.h"
#include "data/PhoneCursor.h"
#include "data/RowQuery.h"
#include "data/SqliteEngine.h"
#include "search/DirectorySearch.h"
#include "search/SearchFields.h"
#include "tests/data/SearchFixture.h"
#include "tools/dirdesk-data/IndexCommand.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

// Runs the searches end to end. A case names its criteria as (role, text) pairs, which become a
// window's field struct; the edition's builder turns that into a rows statement and a count
// statement, run() opens both, and the result is compared cell by cell with fixture rows named by
// index. The fixture is written once, before the tests, and m_directory is the connection most
// tests share; those needing other data or a look at the raw connection open a Directory of their
// own. DIRDESK_TEST_POSTGRES and DIRDESK_TEST_INDEXED choose the engine and the table files under
// test.
Q_DECLARE_METATYPE(dirdesk::PersonsSearchFields)
Q_DECLARE_METATYPE(dirdesk::EnterpriseSearchFields)
Q_DECLARE_METATYPE(dirdesk::EditionId)

namespace {

using Indexes = QList<int>;

// The fixture rows with these indexes, for comparison with what a query returned.
std::vector<Row> expectedRows(const std::vector<Row>& fixture, const Indexes& indexes)
{
    // The order of the indexes is kept, so comparing with the result checks the sort as well as
    // the contents: {8, 1} wants row 8 first, then row 1. An index must lie within the fixture, as
    // operator[] checks nothing.
    std::vector<Row> rows;
    for (int i : indexes)
        rows.push_back(fixture[size_t(i)]);
    return rows;
}

// One line per row, cells split by a bar. An absent value prints as \N, so a failure message tells
// it apart from an empty string, a difference sameRows also insists on.
QString show(const std::vector<Row>& rows)
{
    QStringList lines;
    for (const Row& row : rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isNull() ? u"\\N"_s : v.toString());
        lines << cells.join(u'|');
    }
    return lines.join(u'\n');
}

// Cells are equal when both are null or neither is, and their texts match. Comparing text lets a
// number from one engine equal the string held in the fixture.
bool sameRows(const std::vector<Row>& a, const std::vector<Row>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The width is taken from the row of a, so the matching row of b must have at least as
        // many cells.
        for (qsizetype c = 0; c < a[i].size(); ++c) {
            if (a[i][c].isNull() != b[i][c].isNull() || a[i][c].toString() != b[i][c].toString())
                return false;
        }
    }
    return true;
}

// A window's fields from (role, text) pairs, the roles those of the window's field table.
template <typename Fields, typename Table>
Fields fieldsOf(const Table& table, std::initializer_list<std::pair<const char*, const char16_t*>> values)
{
    // Fields that no pair names keep their default value, so an empty list gives the form with
    // nothing typed that the "all empty" cases use.
    Fields f;
    for (const auto& [role, value] : values) {
        const auto field = std::find_if(
            table.begin(), table.end(), [&](const auto& candidate) { return candidate.role == QLatin1String(role); });
        // A misspelt role stops the whole run. Passing over it would drop the criterion, and the
        // case would quietly test a wider search than it names.
        if (field == table.end())
            qFatal("unknown field %s", role);
        // The table entry holds a pointer to member, so one template fills both windows' structs.
        f.*(field->member) = QString::fromUtf16(value);
    }
    return f;
}

PersonsSearchFields persons(std::initializer_list<std::pair<const char*, const char16_t*>> fields)
{
    return fieldsOf<PersonsSearchFields>(personsSearchFields(), fields);
}

EnterpriseSearchFields enterprises(std::initializer_list<std::pair<const char*, const char16_t*>> fields)
{
    return fieldsOf<EnterpriseSearchFields>(enterpriseSearchFields(), fields);
}

// The messages of the desk's own categories while it lives; the previous handler is back afterwards.
class DiagnosticsCapture {
public:
    // A message handler is a plain function with no object behind it, so the list and the previous
    // handler are static. Only one capture may live at a time: a second one would empty the first
    // one's list and store capture() as its own predecessor, which would then call itself for
    // every foreign message.
    DiagnosticsCapture()
    {
        s_messages.clear();
        s_previous = qInstallMessageHandler(&capture);
    }
    // The messages outlast the object in the static list; it is the next constructor that clears
    // them.
    ~DiagnosticsCapture() { qInstallMessageHandler(s_previous); }
    const QStringList& messages() const { return s_messages; }

private:
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Messages of other categories go on to the previous handler, so Qt's warnings and the
        // test's own output are not swallowed. Kept messages get the category in front, as
        // "dirdesk.search: ...", which is the form the expression in searchDiagnostics matches.
        if (context.category && QByteArray(context.category).startsWith("dirdesk."))
            s_messages << QString::fromLatin1(context.category) + u": "_s + text;
        else if (s_previous)
            s_previous(type, context, text);
    }
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class DirectorySearchTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_directory and therefore destroyed after it: the table files stay on disk
    // until the Directory reading them is gone. The diagnostics test also puts its INI file here.
    QTemporaryDir m_dir;
    // Kept beside the open directory so that a test can open a second Directory on the same data.
    AliasSettings m_alias;
    std::unique_ptr<Directory> m_directory;

    // Runs a search the way a window does: rows, then count.
    void run(const SearchStatements& statements, RowQuery& rows, RowQuery& count)
    {
        // Both queries stay open on return, and the rows query may have read only its first batch
        // when the count statement starts. The order is part of what searchDiagnostics checks.
        rows.setStatement(statements.rows);
        rows.open();
        count.setStatement(statements.count);
        count.open();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
#ifdef DIRDESK_TEST_POSTGRES
        const std::optional<PostgresServer> server = postgresServer();
        // A failed check in initTestCase makes Qt Test skip all the test functions, so a missing
        // server shows up as one failure instead of one per case.
        QVERIFY2(server, "the PostgreSQL fixture of the test run is not available");
        const QString dbname = u"dirdesk_search"_s;
        createPostgresDatabase(*server, dbname);
        writePostgresDirectory(server->conninfo(dbname), fixtureRows());
        m_alias = postgresAlias(*server, dbname);
#else
        writeSqliteDirectory(m_dir.path(), fixtureRows());
        m_alias = sqliteAlias(m_dir.path());
#endif
#ifdef DIRDESK_TEST_INDEXED
        // The same cases on table files that carry the support tool's search structures.
        tooling::indexTableFile(
            QDir(m_dir.path()).filePath(SqliteEngine::personsFileName()), DirectoryTable::Persons, nullptr);
        // Works on the table files in m_dir, which only the SQLite branch above writes, so
        // DIRDESK_TEST_INDEXED belongs with a SQLite build.
        tooling::indexTableFile(
            QDir(m_dir.path()).filePath(SqliteEngine::enterprisesFileName()), DirectoryTable::Enterprises, nullptr);
#endif
        // Made last, when the tables are written and, in the indexed build, their search
        // structures are in place.
        m_directory = std::make_unique<Directory>(m_alias);
    }

    // The expected list gives fixture indexes in result order. The count is separate because it
    // counts phones, not lines: the "body" case returns rows 3 and 1 but counts 1. Row 1 is
    // counted among the four of the "иванов" case, so row 3 is the one with no phone.
    void personsSearch_data()
    {
        QTest::addColumn<EditionId>("edition");
        QTest::addColumn<PersonsSearchFields>("fields");
        QTest::addColumn<Indexes>("expected");
        QTest::addColumn<QString>("count");

        const auto A = EditionId::A;
        const auto B = EditionId::B;
        // Ties in every sort key keep the order of loading; capitals sort before small letters; space before _.
        QTest::newRow("name prefix, any case") << A << persons({{"name", u"иванов"}}) << Indexes {0, 2, 8, 1} << u"4"_s;
        QTest::newRow("underscore and blank in the pattern")
            << A << persons({{"name", u"иванов_ "}}) << Indexes {8, 1} << u"2"_s;
        QTest::newRow("street contains") << A << persons({{"street", u"ленина"}}) << Indexes {0, 2, 8, 1} << u"4"_s;
        QTest::newRow("body any case, phone absent not counted")
            << A << persons({{"body", u"а"}}) << Indexes {3, 1} << u"1"_s;
        QTest::newRow("house exact") << A << persons({{"house", u"12"}}) << Indexes {0, 2, 8, 1} << u"4"_s;
        QTest::newRow("phone exact") << A << persons({{"phone", u"123456"}}) << Indexes {0} << u"1"_s;
        QTest::newRow("phone and name") << A << persons({{"phone", u"223344"}, {"name", u"ив"}}) << Indexes {2}
                                        << u"1"_s;
        QTest::newRow("flat exact") << A << persons({{"flat", u"0"}}) << Indexes {10, 1, 6} << u"3"_s;
        QTest::newRow("settlement shortcut A")
            << A << persons({{"settlement", u"Комета-2"}}) << Indexes {0, 2, 8, 1} << u"4"_s;
        QTest::newRow("settlement leading dot")
            << A << persons({{"settlement", u".комсомол"}}) << Indexes {0, 2, 8, 9, 1} << u"5"_s;
        QTest::newRow("all empty A") << A << persons({}) << Indexes {7, 10, 5, 0, 2, 8, 9, 3, 4, 1, 6} << u"10"_s;
        QTest::newRow("all empty B skips absent settlements")
            << B << persons({}) << Indexes {7, 10, 5, 0, 2, 8, 9, 3, 4, 1} << u"9"_s;
        // Row 5, Амгунь, begins with the same two letters and must stay out: in edition B "ам"
        // picks one settlement and does not act as a prefix. The next case shows that a third
        // letter is enough to reach row 5.
        QTest::newRow("B ам is Амурск") << B << persons({{"settlement", u"ам"}}) << Indexes {4} << u"1"_s;
        QTest::newRow("B амг is Амгунь") << B << persons({{"settlement", u"амг..."}}) << Indexes {5} << u"1"_s;
        QTest::newRow("Ё folds") << A << persons({{"name", u"ёлкин"}}) << Indexes {5} << u"1"_s;
        QTest::newRow("Ґ and І fold") << A << persons({{"name", u"ґалицький і"}}) << Indexes {6} << u"1"_s;
        QTest::newRow("percent in the data") << A << persons({{"street", u"50%"}}) << Indexes {7} << u"1"_s;
        QTest::newRow("apostrophe") << A << persons({{"name", u"сидоров о'брайен"}}) << Indexes {4} << u"1"_s;
        QTest::newRow("backslash is an ordinary character")
            << A << persons({{"name", u"back\\slash"}}) << Indexes {10} << u"1"_s;
        // The quote and the semicolon have to arrive as part of the searched name, giving no rows
        // and no error. The cases after this one still read chast_am, so they would fail if the
        // text had run as a statement.
        QTest::newRow("statement text untouched")
            << A << persons({{"name", u"x'); DROP TABLE chast_am;--"}}) << Indexes {} << u"0"_s;
        // The phone alone decides here. If the dots were matched as text, row 5 would not be
        // found.
        QTest::newRow("only dots ask for nothing")
            << A << persons({{"name", u".."}, {"phone", u"111111"}}) << Indexes {5} << u"1"_s;
        QTest::newRow("B repeated dots") << B << persons({{"name", u"..кузн..куз.."}}) << Indexes {9} << u"1"_s;
        // Row 1 also answers the prefix "иванов", so its name does not hold "ив.петровна"
        // literally; the dot has to stand for the letters in between.
        QTest::newRow("inner dot") << A << persons({{"name", u"ив.петровна"}}) << Indexes {1} << u"1"_s;
    }

    void personsSearch()
    {
        QFETCH(EditionId, edition);
        QFETCH(PersonsSearchFields, fields);
        QFETCH(Indexes, expected);
        QFETCH(QString, count);
        const Edition& e = Edition::byId(edition);
        ConditionBuilder conditions(e.personsPatterns);
        RowQuery rows(*m_directory);
        RowQuery counter(*m_directory);
        // The statements come from the edition's own pattern rules, already given to the builder,
        // so the same typed text can find different rows in A and B.
        run(buildPersonsSearch(fields, e, conditions), rows, counter);
        // The remaining rows are read only after the count statement has run, the same sequence a
        // window goes through.
        const std::vector<Row> got = allRows(rows);
        const std::vector<Row> want = expectedRows(fixturePersons(), expected);
        QVERIFY2(sameRows(got, want), qPrintable(u"got:\n"_s + show(got) + u"\nwant:\n"_s + show(want)));
        QCOMPARE(countBoxText(counter), count);
    }

    void enterpriseSearch_data()
    {
        QTest::addColumn<EditionId>("edition");
        QTest::addColumn<EnterpriseSearchFields>("fields");
        QTest::addColumn<Indexes>("expected");
        QTest::addColumn<QString>("count");
        // Compared with currentRow() + 1, so 0 means an empty result. In the first case the order
        // is {3, 0, 9, 1} and 111001 belongs to row 1, hence 4; 111000 belongs to rows 0 and 9,
        // and the cursor takes the earlier, hence 2.
        QTest::addColumn<int>("cursor"); // 1-based row after the search

        const auto A = EditionId::A;
        const auto B = EditionId::B;
        // The whole organisation, listed once per distinct row; duplicates counted, absent phones not.
        QTest::newRow("phone lookup stands on the number")
            << A << enterprises({{"phone", u"111001"}, {"name", u"школа"}}) << Indexes {3, 0, 9, 1} << u"4"_s << 4;
        QTest::newRow("phone lookup, first of two equal")
            << A << enterprises({{"phone", u"111000"}}) << Indexes {3, 0, 9, 1} << u"4"_s << 2;
        // The blanks around a typed or pasted number are no part of it: the cursor stands on the number, not on
        // the last row, where the operator would read out another one.
        QTest::newRow("phone with a blank before stands on the number")
            << B << enterprises({{"phone", u" 111000"}}) << Indexes {3, 0, 9, 1} << u"4"_s << 2;
        QTest::newRow("phone with a blank and a tab after stands on the number")
            << A << enterprises({{"phone", u"111000 \t"}}) << Indexes {3, 0, 9, 1} << u"4"_s << 2;
        QTest::newRow("phone unknown") << A << enterprises({{"phone", u"999999"}}) << Indexes {} << u"0"_s << 0;
        QTest::newRow("department contains, any case")
            << A << enterprises({{"department", u"бухгалтерия"}}) << Indexes {5, 9, 1} << u"3"_s << 1;
        QTest::newRow("name contains") << A << enterprises({{"name", u".завод"}}) << Indexes {5, 4} << u"2"_s << 1;
        QTest::newRow("A enterprise settlement shortcut")
            << A << enterprises({{"settlement", u"Комета"}}) << Indexes {6} << u"1"_s << 1;
        QTest::newRow("all empty A, duplicates once")
            << A << enterprises({}) << Indexes {7, 8, 5, 4, 3, 0, 9, 1, 6} << u"9"_s << 1;
        QTest::newRow("all empty B skips absent settlements")
            << B << enterprises({}) << Indexes {7, 5, 4, 3, 0, 9, 1, 6} << u"8"_s << 1;
        // Two rows are listed but three are counted, because a row stored twice is shown once and
        // counted twice. The phone lookups above add up the same way: rows 0, 9 and 1 with the
        // duplicate make 4, and row 3, without a phone, adds nothing.
        QTest::newRow("criteria order") << A << enterprises({{"house", u"1"}, {"flat", u"10"}, {"street", u"мира"}})
                                        << Indexes {0, 9} << u"3"_s << 1;
    }

    void enterpriseSearch()
    {
        QFETCH(EditionId, edition);
        QFETCH(EnterpriseSearchFields, fields);
        QFETCH(Indexes, expected);
        QFETCH(QString, count);
        QFETCH(int, cursor);
        const Edition& e = Edition::byId(edition);
        ConditionBuilder conditions(e.enterprisePatterns);
        RowQuery rows(*m_directory);
        RowQuery counter(*m_directory);
        const EnterpriseSearch search = buildEnterpriseSearch(fields, e, conditions);
        run(search.statements, rows, counter);
        // Only a search by phone moves the cursor; the others are expected to stand on the first
        // row, where opening leaves them.
        if (search.phonePath)
            moveToTypedPhone(rows, search.typedPhone);
        // Checked before allRows reads the result, so that the reading cannot influence the
        // position being tested.
        QCOMPARE(rows.currentRow() + 1, cursor);
        const std::vector<Row> got = allRows(rows);
        const std::vector<Row> want = expectedRows(fixtureEnterprises(), expected);
        QVERIFY2(sameRows(got, want), qPrintable(u"got:\n"_s + show(got) + u"\nwant:\n"_s + show(want)));
        QCOMPARE(countBoxText(counter), count);
    }

    // With the rule on (here from the INI file), each statement of a search says what it searched, its access path
    // and its time; with the categories left as they are by default, the desk says nothing.
    void searchDiagnostics()
    {
        ConditionBuilder conditions(PatternVariant::SingleDot);
        const SearchStatements search = buildPersonsSearch(persons({{"name", u"иванов"}}), Edition::a(), conditions);
        const QString ini = QDir(m_dir.path()).filePath(u"diagnostics.conf"_s);
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Two rules share one value, with blanks around the separator and another separator at the
        // end; the second rule must still take effect.
        file.write("[diagnostics]\nrules=dirdesk.connect.debug=false ; dirdesk.search.debug=true;\n");
        // Closing flushes the text to disk before applyDiagnosticsSetting reads the file.
        file.close();
        qputenv("DIRDESK_CONFIG", ini.toLocal8Bit());
        // A failing QVERIFY returns from the function at once. The guard still removes the
        // variable and the rules then, so later tests do not run with logging switched on.
        const auto cleanup = qScopeGuard([] {
            qunsetenv("DIRDESK_CONFIG");
            QLoggingCategory::setFilterRules(QString());
        });
        {
            // The inner block ends this capture before the second one below is made, as two must
            // not overlap.
            DiagnosticsCapture captured;
            applyDiagnosticsSetting();
            RowQuery rows(*m_directory);
            RowQuery counter(*m_directory);
            run(search, rows, counter);
            const QString all = captured.messages().join(u'\n');
            // Group 1 is the statement's kind, group 2 the access path, group 3 the rows in the
            // first batch. The typed "иванов" must appear as the pattern actually searched,
            // 'иванов%'.
            static const QRegularExpression line(
                uR"(^dirdesk\.search: search (rows|count) of chast_am \(name like 'иванов%'\); access path: (.+); )"
                uR"(first (\d+) row\(s\) in \d+ ms$)"_s);
            QStringList kinds;
            for (const QString& message : captured.messages()) {
                const QRegularExpressionMatch match = line.match(message);
                // Lines of another shape are passed over here; a missing, repeated or misplaced
                // search line is caught by the comparison of kinds after the loop.
                if (!match.hasMatch())
                    continue;
                kinds << match.captured(1);
#if defined(DIRDESK_TEST_INDEXED)
                // With search structures present, falling back to the plain statement counts as a
                // failure, even though the rows would be right. Without them the plain statement
                // is the only path accepted, and on PostgreSQL the path is left unchecked.
                QVERIFY2(!match.captured(2).startsWith(u"plain statement"_s), qPrintable(all));
#elif !defined(DIRDESK_TEST_POSTGRES)
                QCOMPARE(match.captured(2), u"plain statement"_s);
#endif
                // The name finds four rows, while the count statement returns a single row that
                // holds the number.
                QCOMPARE(match.captured(3), match.captured(1) == u"rows" ? u"4"_s : u"1"_s);
            }
            QVERIFY2(kinds == (QStringList {u"rows"_s, u"count"_s}), qPrintable(all));
        }
        // The guard acts only when the function ends, so the rules are cleared by hand before the
        // silent half of the test.
        QLoggingCategory::setFilterRules(QString());
        DiagnosticsCapture captured;
        RowQuery rows(*m_directory);
        RowQuery counter(*m_directory);
        run(search, rows, counter);
        // Shows that the search really ran; otherwise an empty message list would prove nothing.
        QCOMPARE(countBoxText(counter), u"4"_s);
        QVERIFY2(captured.messages().isEmpty(), qPrintable(captured.messages().join(u'\n')));
    }

    void phoneUnderSeveralNamesIsAnError()
    {
        ConditionBuilder conditions(PatternVariant::SingleDot);
        RowQuery rows(*m_directory);
        // Building the statements stands outside the try block, since the conflict is expected
        // only when the engine is asked, in open().
        const EnterpriseSearch search
            = buildEnterpriseSearch(enterprises({{"phone", u"444000"}}), Edition::a(), conditions);
        rows.setStatement(search.statements.rows);
        try {
            rows.open();
            QFAIL("a phone listed under two names must not open");
        } catch (const Error& error) {
            QVERIFY2(error.text().contains(u"444000"_s) && error.text().contains(u"нескольких абонентов"_s),
                qPrintable(error.text()));
        }
        // A failed open must leave the query closed, not open with part of a result.
        QVERIFY(!rows.isOpen());
    }

    void nextIsStickyAtTheEnd()
    {
        ConditionBuilder conditions(PatternVariant::SingleDot);
        RowQuery rows(*m_directory);
        RowQuery counter(*m_directory);
        run(buildPersonsSearch(persons({{"house", u"12"}}), Edition::a(), conditions), rows, counter);
        // Connected after run(), so whatever opening raised is not counted, only the moves below.
        int scrolls = 0;
        connect(&rows, &RowQuery::afterScroll, this, [&] { ++scrolls; });
        for (int i = 0; i < 3; ++i)
            rows.next();
        QCOMPARE(rows.currentRow(), 3);
        QCOMPARE(scrolls, 3);
        // On the last of the four rows next() keeps the position, sets the end mark and notifies
        // once more, which makes 4; the call after it changes nothing and stays silent.
        rows.next(); // records the end
        rows.next(); // does nothing further
        QCOMPARE(rows.currentRow(), 3);
        QVERIFY(rows.atEnd());
        QCOMPARE(scrolls, 4);
        // The field name is found in any letter case. House 12 lists rows 0, 2, 8, 1, so the last
        // position is fixture row 1, whose cell 6 is the phone.
        QCOMPARE(rows.fieldValue(u"PHONE"_s).toString(), fixturePersons()[1][6].toString());
        rows.first();
        QCOMPARE(rows.currentRow(), 0);
        QCOMPARE(scrolls, 5);
    }

    void emptyResultAndClosedQuery()
    {
        ConditionBuilder conditions(PatternVariant::SingleDot);
        RowQuery rows(*m_directory);
        RowQuery counter(*m_directory);
        // A count query that was never opened gives empty text, unlike the "0" expected below for
        // a search that found nothing.
        QCOMPARE(countBoxText(counter), QString());
        QVERIFY_THROWS_EXCEPTION(Error, rows.fieldValue(u"phone"_s));
        int scrolls = 0;
        connect(&rows, &RowQuery::afterScroll, this, [&] { ++scrolls; });
        run(buildPersonsSearch(persons({{"phone", u"000000"}}), Edition::a(), conditions), rows, counter);
        QCOMPARE(scrolls, 0); // opening an empty result raises no record-scroll notification
        // On an open but empty result, reading a value gives null while reading a text throws.
        QVERIFY(rows.fieldValue(u"Hidden"_s).isNull());
        QVERIFY_THROWS_EXCEPTION(Error, rows.fieldText(u"phone"_s));
        QCOMPARE(countBoxText(counter), u"0"_s);
        // Unlike opening, an explicit first() notifies even when there is no row to stand on.
        rows.first();
        QCOMPARE(scrolls, 1);
    }

    // A result longer than the first batch stays readable after the count query and another search ran.
    void longResultsSurviveLaterStatements()
    {
        DirectoryRows rows;
        for (int i = 0; i < 700; ++i) {
            // The number is padded to four digits so that text order equals numeric order: the
            // last name is "Фамилия 0699", and the prefix "фамилия 06" covers 0600 to 0699,
            // exactly 100 rows.
            rows.persons.push_back(Row {null(), QVariant(u"Фамилия %1"_s.arg(i, 4, 10, QLatin1Char('0'))),
                QVariant(u"ул. Длинная"_s), QVariant(u"1"_s), QVariant(u"0"_s), QVariant(QString::number(i)),
                QVariant(QString::number(100000 + i)), QVariant(u"Лесной"_s)});
        }
        QTemporaryDir dir;
#ifdef DIRDESK_TEST_POSTGRES
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY(server);
        createPostgresDatabase(*server, u"dirdesk_long"_s);
        writePostgresDirectory(server->conninfo(u"dirdesk_long"_s), rows);
        Directory directory(postgresAlias(*server, u"dirdesk_long"_s));
#else
        writeSqliteDirectory(dir.path(), rows);
        Directory directory(sqliteAlias(dir.path()));
#endif
        ConditionBuilder conditions(PatternVariant::SingleDot);
        RowQuery first(directory);
        RowQuery count(directory);
        run(buildPersonsSearch(persons({{"street", u"длинная"}}), Edition::a(), conditions), first, count);
        // Makes sure the test has something to test: part of the result must still be unread when
        // the other search starts.
        QVERIFY(first.fetchedRowCount() < 700);
        RowQuery other(directory);
        RowQuery otherCount(directory);
        // Runs on the same Directory while the first result is half read; afterwards both must
        // give their full number of rows, 700 and 100.
        run(buildPersonsSearch(persons({{"name", u"фамилия 06"}}), Edition::a(), conditions), other, otherCount);
        QCOMPARE(countBoxText(count), u"700"_s);
        const std::vector<Row> all = allRows(first);
        QCOMPARE(all.size(), size_t(700));
        QCOMPARE(all.back()[1].toString(), u"Фамилия 0699"_s);
        QCOMPARE(allRows(other).size(), size_t(100));
    }

    void theConnectionCannotWrite()
    {
#ifdef DIRDESK_TEST_POSTGRES
        const std::optional<PostgresServer> server = postgresServer();
        QVERIFY(server);
        Directory directory(m_alias);
        RowQuery probe(directory);
        probe.setStatement(Statement {}); // opens the connection
        probe.open();
        QSqlDatabase db;
        for (const QString& name : QSqlDatabase::connectionNames()) {
            if (name.startsWith(u"dirdesk-pg-"_s))
                db = QSqlDatabase::database(name, false);
        }
#else
        Directory directory(m_alias);
        RowQuery probe(directory);
        probe.setStatement(Statement {});
        probe.open();
        QSqlDatabase db;
        // Looks up the connection the desk itself opened, since a new one would not carry its
        // settings. If several names match, the last is used; m_directory was opened with the same
        // alias, so its connection serves equally. The false argument keeps database() from
        // opening anything.
        for (const QString& name : QSqlDatabase::connectionNames()) {
            if (name.startsWith(u"dirdesk-sqlite-"_s))
                db = QSqlDatabase::database(name, false);
        }
#endif
        // Also fails when no name matched, because a default QSqlDatabase is not open.
        QVERIFY(db.isOpen());
        QSqlQuery write(db);
        QVERIFY(!write.exec(u"DELETE FROM chast_am"_s));
        QVERIFY2(!write.exec(u"CREATE TABLE intruder (x text)"_s), "a table was created");
        // A broken connection would refuse the two writes as well. The read proves that it works
        // and that the fixture still has all its rows.
        QSqlQuery read(db);
        QVERIFY(read.exec(u"SELECT count(*) FROM chast_am"_s) && read.next());
        QCOMPARE(read.value(0).toInt(), int(fixturePersons().size()));
    }
};

// Starts a QCoreApplication without a GUI. The moc include has to follow because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DirectorySearchTest)
#include "tst_directory_search.moc"
