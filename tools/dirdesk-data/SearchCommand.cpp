#include "tools/dirdesk-data/SearchCommand.h"

#include "data/Directory.h"
#include "data/Error.h"
#include "data/NameSuggestions.h"
#include "data/PhoneCursor.h"
#include "data/RowQuery.h"
#include "data/SearchSettings.h"
#include "search/DirectorySearch.h"
#include "search/SearchFields.h"
#include "tools/dirdesk-data/CopyText.h"

#include <QCommandLineParser>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace dirdesk::tooling {

namespace {

// Text in the style of a COPY file, so that every row stays one line of tab-separated fields.
QByteArray formatValue(const QVariant& value)
{
    if (value.isNull())
        return QByteArrayLiteral("\\N");
    std::string out;
    appendCopyText(out, value.toString().toUtf8().toStdString());
    return QByteArray::fromStdString(out);
}

void printLine(FILE* out, const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), out);
    std::fputc('\n', out);
}

void printRow(FILE* out, const Row& row)
{
    QByteArray line;
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i)
            line += '\t';
        line += formatValue(row[i]);
    }
    printLine(out, line);
}

struct Options {
    DirectoryWindow window = DirectoryWindow::Persons;
    const Edition* edition = nullptr;
    QString configFile;
    bool explain = false;
    bool suggest = false; // after a name that found nothing, the names near it
    qint64 limit = std::numeric_limits<qint64>::max(); // rows printed; the count and cursor lines stay exact
    SearchSettings settings; // the [search] section of the settings file
    PersonsSearchFields persons;
    EnterpriseSearchFields enterprise;
};

int usage(FILE* err, const QString& problem)
{
    std::fprintf(err, "dirdesk-data search: %s\n", problem.toUtf8().constData());
    std::fprintf(err,
        "usage: dirdesk-data search --config FILE --window persons|enterprise --edition a|b\n"
        "       [--name T] [--street T] [--house T] [--body T] [--flat T] [--phone T]\n"
        "       [--settlement T] [--department T] [--limit N] [--explain] [--suggest]\n");
    return 2;
}

AliasSettings aliasFor(const Options& options)
{
    if (options.configFile.isEmpty())
        return resolveAlias(defaultAlias());
    return aliasFromIni(IniFile::load(options.configFile), defaultAlias(), options.configFile);
}

// The desk's search settings from the same file as the alias.
SearchSettings searchSettingsFor(const Options& options)
{
    if (options.configFile.isEmpty())
        return loadSearchSettings();
    return searchSettingsFrom(IniFile::load(options.configFile), options.configFile);
}

void explain(Directory& directory, const SearchStatements& statements, FILE* err)
{
    std::fprintf(err, "-- rows\n%s\n-- count\n%s\n", directory.explain(statements.rows).toUtf8().constData(),
        directory.explain(statements.count).toUtf8().constData());
}

// The statements of the window's search with these fields.
SearchStatements statementsFor(const Options& options, const PersonsSearchFields& persons,
    const EnterpriseSearchFields& enterprise, std::optional<QString>* typedPhone = nullptr)
{
    ConditionBuilder conditions(options.edition->patternsFor(options.window));
    if (options.window == DirectoryWindow::Persons)
        return buildPersonsSearch(persons, *options.edition, conditions, options.settings.yo);
    const EnterpriseSearch search
        = buildEnterpriseSearch(enterprise, *options.edition, conditions, options.settings.yo);
    if (search.phonePath && typedPhone)
        *typedPhone = search.typedPhone;
    return search.statements;
}

// Prints what a window offers for a name that found nothing: suggest, the text for the name field and the count
// the search gives with it, a line each, best first.
void printSuggestions(Directory& directory, DirectoryTable table, const Options& options, FILE* out)
{
    const bool persons = options.window == DirectoryWindow::Persons;
    const QString typed = persons ? options.persons.name : options.enterprise.name;
    const auto countWith = [&](const QString& text) {
        PersonsSearchFields p = options.persons;
        EnterpriseSearchFields e = options.enterprise;
        (persons ? p.name : e.name) = text;
        return statementsFor(options, p, e).count;
    };
    for (const NameSuggestion& s : suggestNames(directory, table, typed, countWith))
        printLine(out, (u"suggest\t"_s + s.text + u'\t' + QString::number(s.count)).toUtf8());
}

int run(Options options, FILE* out, FILE* err)
{
    Directory directory(aliasFor(options));
    options.settings = searchSettingsFor(options);
    const DirectoryTable table
        = options.window == DirectoryWindow::Persons ? DirectoryTable::Persons : DirectoryTable::Enterprises;
    std::optional<QString> typedPhone;
    const SearchStatements statements = statementsFor(options, options.persons, options.enterprise, &typedPhone);
    if (options.explain)
        explain(directory, statements, err);

    printLine(out, directoryColumns(table).join(QLatin1Char('\t')).toUtf8());
    RowQuery rows(directory);
    RowQuery count(directory);
    qint64 found = 0; // rows of the first batch: none means the search found nothing
    if (typedPhone) {
        // The phone lookup lists one organisation; its cursor is found the way the window finds it.
        rows.setStatement(statements.rows);
        rows.open();
        count.setStatement(statements.count);
        count.open();
        moveToTypedPhone(rows, *typedPhone);
        // The cursor may stop before the end of the result: the rows after it are read for printing too.
        for (qsizetype i = 0; i < options.limit; ++i) {
            while (i == rows.fetchedRowCount() && rows.canFetchMore())
                rows.fetchMore();
            if (i == rows.fetchedRowCount())
                break;
            printRow(out, rows.row(i));
        }
    } else {
        // Rows are printed as they are read, so a result of a million rows needs no more memory than a batch.
        // The count is read first and the rows' first batch must come from the same generation of the directory;
        // until that batch is out the search may run again, as a window's does, after a refresh or a move to
        // another server.
        std::unique_ptr<RowSource> source;
        std::vector<Row> batch;
        bool more = true;
        for (int attempt = 1;; ++attempt) {
            try {
                batch.clear();
                count.setStatement(statements.count);
                count.open();
                source = directory.run(statements.rows);
                more = source->fetch(qsizetype(std::clamp<qint64>(options.limit, 1, 4096)), batch);
                if (source->generation() != count.generation())
                    throw DirectoryChanged();
                break;
            } catch (const DirectoryChanged&) {
                if (attempt == 3)
                    throw;
            }
        }
        qint64 printed = 0;
        found = qint64(batch.size());
        for (bool first = true; first || (more && printed < options.limit); first = false) {
            if (!first) {
                batch.clear();
                more = source->fetch(qsizetype(std::min<qint64>(4096, options.limit - printed)), batch);
            }
            for (const Row& row : batch) {
                if (printed == options.limit)
                    break;
                printRow(out, row);
                ++printed;
            }
        }
    }
    printLine(out, (countColumnName() + QLatin1Char('\t') + countBoxText(count)).toUtf8());
    if (typedPhone)
        printLine(out, QByteArray("cursor\t") + QByteArray::number(rows.currentRow() + 1));
    else if (options.suggest && found == 0)
        printSuggestions(directory, table, options, out);
    return 0;
}

} // namespace

int runSearchCommand(const QStringList& args, FILE* out, FILE* err)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption config(u"config"_s, u"INI file defining the alias firms1"_s, u"FILE"_s);
    const QCommandLineOption window(u"window"_s, u"persons or enterprise"_s, u"WINDOW"_s);
    const QCommandLineOption edition(u"edition"_s, u"a or b"_s, u"EDITION"_s);
    const QCommandLineOption explainOption(u"explain"_s, u"print the statements to stderr"_s);
    const QCommandLineOption limitOption(u"limit"_s, u"print only the first N rows"_s, u"N"_s);
    const QCommandLineOption suggestOption(
        u"suggest"_s, u"after a name that found nothing, print the names near it with their counts"_s);
    parser.addOption(config);
    parser.addOption(window);
    parser.addOption(edition);
    parser.addOption(explainOption);
    parser.addOption(limitOption);
    parser.addOption(suggestOption);
    // The enterprise window has every field the persons window has, and the department.
    for (const auto& field : enterpriseSearchFields())
        parser.addOption(QCommandLineOption(field.role.toString(), field.role.toString(), u"TEXT"_s));
    if (!parser.parse(QStringList {u"dirdesk-data search"_s} + args))
        return usage(err, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(err, u"unexpected argument "_s + parser.positionalArguments().first());

    Options options;
    options.configFile = parser.value(config);
    options.explain = parser.isSet(explainOption);
    options.suggest = parser.isSet(suggestOption);
    if (parser.isSet(limitOption)) {
        bool ok = false;
        options.limit = parser.value(limitOption).toLongLong(&ok);
        if (!ok || options.limit < 0)
            return usage(err, u"--limit must be a whole number of rows, 0 or more"_s);
    }
    const QString windowName = parser.value(window);
    if (windowName == u"persons")
        options.window = DirectoryWindow::Persons;
    else if (windowName == u"enterprise")
        options.window = DirectoryWindow::Enterprise;
    else
        return usage(err, u"--window must be persons or enterprise"_s);
    options.edition = Edition::byName(parser.value(edition));
    if (!options.edition)
        return usage(err, u"--edition must be a or b"_s);
    if (options.window == DirectoryWindow::Persons && parser.isSet(u"department"_s))
        return usage(err, u"the persons window has no department field"_s);

    for (const auto& field : personsSearchFields())
        options.persons.*field.member = parser.value(field.role.toString());
    for (const auto& field : enterpriseSearchFields())
        options.enterprise.*field.member = parser.value(field.role.toString());
    try {
        return run(options, out, err);
    } catch (const Error& error) {
        std::fflush(out);
        std::fprintf(err, "%s\n", error.what());
        return 1;
    }
}

} // namespace dirdesk::tooling
