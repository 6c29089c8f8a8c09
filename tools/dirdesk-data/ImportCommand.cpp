/*
 * Loads one or two CSV files through a single DirectoryWriter. The arguments are checked and every
 * given file is opened once as a test before the writer exists; each file is then streamed into
 * its table, and one commit() after the last puts them in place together. An Error before that
 * leaves the old tables as they were, and the command returns 1; bad arguments return 2 with the
 * usage text.
 */
#include "tools/dirdesk-data/ImportCommand.h"

#include "data/Error.h"
#include "tools/dirdesk-data/Conninfo.h"
#include "tools/dirdesk-data/CsvImport.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/SearchStructures.h"
#include "tools/dirdesk-data/YoOption.h"

#include <QCommandLineParser>
#include <QFile>

using namespace Qt::StringLiterals;

namespace dirdesk::tooling {

namespace {

const char* const kUsage
    = "usage: dirdesk-data import DIR [--persons P.csv] [--enterprises E.csv] [--encoding utf-8|cp1251]\n"
      "                             [--yo same|exact]\n"
      "       dirdesk-data import --pg CONNINFO [--persons P.csv] [--enterprises E.csv] [--encoding ...] [--yo ...]\n"
      "\n"
      "Loads CSV files into the table files chast_am.DB and firsttable_am.DB of the data directory DIR, or into\n"
      "the tables chast_am and firsttable_am of the PostgreSQL database named by the libpq connection string\n"
      "CONNINFO (e.g. \"host=db1 dbname=firms user=loader\"; keep the password in ~/.pgpass). At least one of\n"
      "--persons and --enterprises; a table not given stays as it is. Nothing changes unless every file loads.\n"
      "\n"
      "CSV: a header row naming the fields in any order and any case (persons: hidden name street house body\n"
      "flat phone settlement; enterprises also comment), fields separated by commas (or by semicolons when the\n"
      "header row has semicolons and no comma), RFC 4180 quoting: \"a, \"\"b\"\"\" is a, \"b\"; quoted fields may\n"
      "span lines. An unquoted empty field is an absent value (null), a quoted empty field \"\" the empty text.\n"
      "A UTF-8 byte order mark is skipped; empty lines are skipped. --encoding: utf-8 (default) or cp1251.\n"
      "\n"
      "--yo same builds the search structures for desks set to take ё and е as one letter ([search] yo=same);\n"
      "--yo exact, the default, for desks that keep them apart.\n";

int usage(FILE* err, const QString& problem)
{
    std::fprintf(err, "dirdesk-data import: %s\n%s", problem.toUtf8().constData(), kUsage);
    return 2;
}

} // namespace

int runImportCommand(const QStringList& args, FILE* out, FILE* err)
{
    QCommandLineParser parser;
    // -pg is then read as --pg, not as the one-letter options p and g.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption persons(u"persons"_s, u"persons CSV"_s, u"FILE"_s);
    const QCommandLineOption enterprises(u"enterprises"_s, u"enterprises CSV"_s, u"FILE"_s);
    // The last argument is the default, so value(encoding) below yields utf-8 when the option is
    // absent.
    const QCommandLineOption encoding(u"encoding"_s, u"utf-8 or cp1251"_s, u"ENCODING"_s, u"utf-8"_s);
    const QCommandLineOption pg(u"pg"_s, u"libpq connection string"_s, u"CONNINFO"_s);
    const QCommandLineOption help(QStringList {u"help"_s, u"h"_s}, u"usage"_s);
    const QCommandLineOption yoOption = yoLettersOption();
    parser.addOptions({persons, enterprises, encoding, pg, help, yoOption});
    if (!parser.parse(QStringList {u"dirdesk-data import"_s} + args))
        return usage(err, parser.errorText());
    // Asked before the other checks, so that --help works without a directory or a file.
    if (parser.isSet(help)) {
        std::fputs(kUsage, out);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    // With --pg no positional argument may remain, without it exactly one must: "import a b" is
    // refused, and so is "import a --pg ...".
    if (parser.isSet(pg) ? !positional.isEmpty() : positional.size() != 1)
        return usage(err, u"give either the data directory DIR or --pg CONNINFO"_s);
    if (!parser.isSet(persons) && !parser.isSet(enterprises))
        return usage(err, u"give --persons, --enterprises or both"_s);
    const std::optional<YoLetters> yo = yoLettersGiven(parser, yoOption);
    if (!yo)
        return usage(err, QString::fromUtf8(yoLettersProblem()));
    // Lower case first, so that UTF-8 and CP1251 match as well; the spellings utf8 and
    // windows-1251 are taken too.
    const QString encodingName = parser.value(encoding).toLower();
    TextEncoding textEncoding = TextEncoding::Utf8;
    if (encodingName == u"utf-8" || encodingName == u"utf8")
        textEncoding = TextEncoding::Utf8;
    else if (encodingName == u"cp1251" || encodingName == u"windows-1251")
        textEncoding = TextEncoding::Cp1251;
    else
        return usage(err, u"--encoding must be utf-8 or cp1251"_s);

    // A file that cannot be read is reported before anything is created or connected to.
    for (const QCommandLineOption& option : {persons, enterprises}) {
        if (!parser.isSet(option))
            continue;
        // Opened only as a test and closed at the end of the pass; importCsvFile() gets the path,
        // not this handle.
        QFile file(parser.value(option));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(err, "dirdesk-data import: %s\n",
                QStringLiteral("Не удалось открыть файл %1: %2")
                    .arg(file.fileName(), file.errorString())
                    .toUtf8()
                    .constData());
            // 1 rather than 2: the arguments are well formed, and the usage text would not help.
            return 1;
        }
    }

    // Declared before the writer, whose options point to it, so that it is destroyed after the
    // writer; the catch block needs it as well.
    Progress progress = Progress::forTerminal(err);
    try {
        WriterOptions options;
        options.progress = &progress;
        options.structures = defaultSearchStructures(*yo);
        std::unique_ptr<DirectoryWriter> writer = parser.isSet(pg) ? openPostgresWriter(parser.value(pg), options)
                                                                   : openSqliteWriter(positional.first(), options);
        // Held back until commit() has succeeded, so out does not report rows that were not kept.
        QStringList loaded;
        const auto load = [&](const QCommandLineOption& option, DirectoryTable table) {
            if (!parser.isSet(option))
                return;
            const qint64 rows = importCsvFile(parser.value(option), table, textEncoding, *writer, progress);
            loaded << QStringLiteral("%1: %2 rows").arg(tableName(table)).arg(rows);
        };
        // The order is fixed, whatever the order on the command line; if the second file fails,
        // the first one's rows are dropped too, as nothing is committed yet.
        load(persons, DirectoryTable::Persons);
        load(enterprises, DirectoryTable::Enterprises);
        writer->commit();
        for (const QString& line : loaded)
            std::fprintf(out, "%s\n", line.toUtf8().constData());
        return 0;
    } catch (const Error& error) {
        // Ends the display on err before the message goes to the same stream. The writer is
        // already destroyed here, since it was local to the try block.
        progress.end();
        std::fprintf(err, "dirdesk-data import: %s\n", error.what());
        return 1;
    }
}

} // namespace dirdesk::tooling
