/*
 * Checks all arguments before anything is opened, then fills both tables through a DirectoryWriter
 * and makes them visible with one commit(). For a data directory the config and help files follow;
 * a PostgreSQL target gets neither. The chosen ё mode goes both into the search structures and
 * into the config, so the two agree. Bad arguments return 2 with the usage text; an Error thrown
 * while working is printed and returns 1.
 */
#include "tools/dirdesk-data/DemoCommand.h"

#include "data/Error.h"
#include "tools/dirdesk-data/DemoDirectory.h"
#include "tools/dirdesk-data/DirectoryWriter.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/SearchStructures.h"
#include "tools/dirdesk-data/YoOption.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace dirdesk::tooling {

namespace {

// The defaults quoted here are kept by hand: those of N and S come from DemoOptions, N/5 from
// runDemoCommand().
const char* const kUsage
    = "usage: dirdesk-data demo DIR|--pg CONNINFO [--persons N] [--enterprises M] [--seed S] [--yo same|exact]\n"
      "\n"
      "Writes a synthetic directory of one region into the data directory DIR: chast_am.DB with N rows of\n"
      "private persons (default 100000) and firsttable_am.DB with M rows of organisations and their departments\n"
      "(default N/5), the same for the same seed S (default 1). Also writes DIR/dirdesk.conf defining the alias\n"
      "firms1 for DIR (run the desk with DIRDESK_CONFIG=DIR/dirdesk.conf) and copies the operator's help file\n"
      "09_help.HLP into DIR (the source tree's, else the installed one). Existing table files are replaced only\n"
      "when both tables are complete. --yo same builds the search structures for desks that take ё and е as one\n"
      "letter, and DIR/dirdesk.conf then says [search] yo=same; --yo exact, the default, keeps them apart.\n";

constexpr qint64 kMaxRows = 1000000000;

int usage(FILE* err, const QString& problem)
{
    std::fprintf(err, "dirdesk-data demo: %s\n%s", problem.toUtf8().constData(), kUsage);
    return 2;
}

// Gives no value for text that is not a whole number, for a negative one and for one above
// kMaxRows; 0 is accepted.
std::optional<qint64> parseCount(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > kMaxRows)
        return std::nullopt;
    return value;
}

void writeConfig(const QString& dir, YoLetters yo)
{
    // QSaveFile writes to a temporary file and renames it in commit(), so a failure leaves an
    // earlier dirdesk.conf whole. The write() results need no check of their own: commit() fails
    // after a write error.
    QSaveFile file(QDir(dir).filePath(QStringLiteral("dirdesk.conf")));
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Не удалось записать файл %1: %2").arg(file.fileName(), file.errorString()));
    // path is taken relative to the INI file's own directory.
    file.write("; The demo directory of dirdesk-data.\n[firms1]\ndriver=sqlite\npath=.\n");
    // The desks' searches fold the letters as the structures were built for.
    if (yo == YoLetters::Same)
        file.write("\n[search]\nyo=same\n");
    if (!file.commit())
        throw Error(QStringLiteral("Не удалось записать файл %1: %2").arg(file.fileName(), file.errorString()));
}

void copyHelpFile(const QString& dir)
{
    QString source = QStringLiteral(DIRDESK_HELP_SOURCE);
    if (!QFileInfo::exists(source))
        source = QStringLiteral(DIRDESK_INSTALLED_HELP);
    // With neither file present the demo goes on without help; that is not an error.
    if (!QFileInfo::exists(source))
        return;
    const QString target = QDir(dir).filePath(QFileInfo(source).fileName());
    // QFile::copy() does not overwrite, so the file of an earlier run has to go first. The result
    // can be ignored: a missing target is fine, and one that cannot be removed makes the copy
    // fail.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw Error(QStringLiteral("Не удалось скопировать файл справки %1 в %2").arg(source, dir));
}

} // namespace

int runDemoCommand(const QStringList& args, FILE* out, FILE* err)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption persons(u"persons"_s, u"rows of private persons"_s, u"N"_s);
    const QCommandLineOption enterprises(u"enterprises"_s, u"rows of organisations"_s, u"M"_s);
    const QCommandLineOption seed(u"seed"_s, u"seed"_s, u"S"_s);
    const QCommandLineOption pg(u"pg"_s, u"PostgreSQL connection string instead of DIR"_s, u"CONNINFO"_s);
    const QCommandLineOption help(QStringList {u"help"_s, u"h"_s}, u"usage"_s);
    const QCommandLineOption yoOption = yoLettersOption();
    parser.addOptions({persons, enterprises, seed, pg, help, yoOption});
    // parse() takes the first entry as the program name, hence the one put in front; unlike
    // process() it returns on an error instead of ending the program.
    if (!parser.parse(QStringList {u"dirdesk-data demo"_s} + args))
        return usage(err, parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(kUsage, out);
        return 0;
    }
    if (parser.positionalArguments().size() != (parser.isSet(pg) ? 0 : 1))
        return usage(err, u"give the data directory DIR, or --pg CONNINFO"_s);
    const QString dir = parser.isSet(pg) ? QString() : parser.positionalArguments().first();

    DemoOptions options;
    if (parser.isSet(persons)) {
        const std::optional<qint64> n = parseCount(parser.value(persons));
        if (!n)
            return usage(err, u"--persons must be a whole number from 0 to 1000000000"_s);
        options.persons = *n;
    }
    // Has to stand between the two options: it uses the final persons count, and --enterprises may
    // replace it. --persons 1000 alone gives 200 rows, --persons 4 gives 0.
    options.enterprises = options.persons / 5;
    if (parser.isSet(enterprises)) {
        const std::optional<qint64> m = parseCount(parser.value(enterprises));
        if (!m)
            return usage(err, u"--enterprises must be a whole number from 0 to 1000000000"_s);
        options.enterprises = *m;
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return usage(err, u"--seed must be a whole number from 0 to 18446744073709551615"_s);
    }

    const std::optional<YoLetters> yo = yoLettersGiven(parser, yoOption);
    if (!yo)
        return usage(err, QString::fromUtf8(yoLettersProblem()));

    // Lives outside the try block, since the writer's options point to it and the catch block ends
    // it.
    Progress progress = Progress::forTerminal(err);
    try {
        WriterOptions writerOptions;
        writerOptions.progress = &progress;
        writerOptions.structures = defaultSearchStructures(*yo);
        std::unique_ptr<DirectoryWriter> writer = dir.isEmpty() ? openPostgresWriter(parser.value(pg), writerOptions)
                                                                : openSqliteWriter(dir, writerOptions);
        writeDemoDirectory(options, *writer, progress);
        writer->commit();
        // Comes after commit(), so a failed load writes no config; if one of these throws, the
        // command returns 1 with the new tables already in place.
        if (!dir.isEmpty()) {
            writeConfig(dir, *yo);
            copyHelpFile(dir);
        }
        std::fprintf(out, "%s: %lld persons, %lld enterprise rows (seed %llu)\n",
            dir.isEmpty() ? "PostgreSQL" : QDir(dir).absolutePath().toUtf8().constData(),
            static_cast<long long>(options.persons), static_cast<long long>(options.enterprises),
            static_cast<unsigned long long>(options.seed));
        return 0;
    } catch (const Error& error) {
        // The progress display uses err too, so it is ended before the message.
        progress.end();
        std::fprintf(err, "dirdesk-data demo: %s\n", error.what());
        return 1;
    }
}

} // namespace dirdesk::tooling
