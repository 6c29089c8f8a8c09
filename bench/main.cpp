// dirdesk-bench: times the search mix on a demo directory, on the data side and
// on the operator side, against the plain statements and the in-memory limit;
// optionally on PostgreSQL, with many desks at once.
//
//   dirdesk-bench [--persons N] [--dir DIR] [--repeat K] [--data-side] [--only TEXT] [--yo same|exact]
//                 [--pg CONNINFO [--pg-only] [--desks K] [--seconds T] [--think MS] [--refresh COMMAND]]
//
// A benchmark, not a test: it reports figures and asserts nothing.

#include "bench/LoadRun.h"
#include "bench/MemoryLimit.h"
#include "bench/OperatorSide.h"
#include "bench/PlainCopy.h"
#include "bench/SearchMix.h"
#include "bench/SuggestionTiming.h"
#include "bench/Timing.h"
#include "data/Directory.h"
#include "data/Error.h"
#include "data/PhoneCursor.h"
#include "data/PostgresEngine.h"
#include "data/RowQuery.h"
#include "data/SearchSettings.h"
#include "data/SqliteEngine.h"
#include "tools/dirdesk-data/DemoDirectory.h"
#include "tools/dirdesk-data/DirectoryWriter.h"
#include "tools/dirdesk-data/Progress.h"
#include "tools/dirdesk-data/SearchStructures.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::bench;

namespace {

// How the mix's searches compare ё and е (--yo): the desks' [search] yo=, for a directory built for it.
YoLetters searchLetters = YoLetters::Apart;

// One run of one search. The two times are measured back to back by the same timer, and the text
// is what the count box would show, kept so that two directories can be compared by their answers.
struct DataTiming {
    double rows = 0; // ms: the row query opened with its first batch
    double count = 0; // ms: the count query, and the phone lookup's cursor
    QString countText;
};

// Turns a mix entry into its row and count statements without running them. The phone is set only
// for an enterprise search that takes the phone path; otherwise it is left as it came, so callers
// pass an empty optional.
SearchStatements statementsFor(const MixEntry& entry, std::optional<QString>& phone)
{
    const Edition& edition = Edition::byId(entry.edition);
    ConditionBuilder conditions(edition.patternsFor(entry.window));
    if (entry.window == DirectoryWindow::Persons)
        return buildPersonsSearch(entry.persons, edition, conditions, searchLetters);
    const EnterpriseSearch search = buildEnterpriseSearch(entry.enterprise, edition, conditions, searchLetters);
    if (search.phonePath)
        phone = search.typedPhone;
    return search.statements;
}

// Runs one search once, with fresh query objects. The statements are built before the timer
// starts, so the figures cover setting and opening the queries but not composing their text.
DataTiming dataSide(Directory& directory, const MixEntry& entry)
{
    std::optional<QString> phone;
    const SearchStatements statements = statementsFor(entry, phone);
    RowQuery rows(directory);
    RowQuery count(directory);
    QElapsedTimer timer;
    timer.start();
    rows.setStatement(statements.rows);
    rows.open();
    DataTiming t;
    t.rows = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    count.setStatement(statements.count);
    count.open();
    t.countText = countBoxText(count);
    // Moving to the typed phone works on the row query, which must be open by now, yet its time
    // goes to the count figure because the timer was restarted after the rows.
    if (phone)
        moveToTypedPhone(rows, *phone);
    t.count = double(timer.nsecsElapsed()) / 1e6;
    return t;
}

// Medians over several runs. Rows and count get their medians separately, so the total is a sum of
// medians and not the median of the totals: runs of 1+9, 2+1 and 3+2 ms give 2 + 2 = 4, while
// their totals 10, 3 and 5 have the median 5.
struct Sampled {
    double rows = 0;
    double count = 0;
    QString countText;
    double total() const { return rows + count; }
};

// Runs the search repeat + 1 times and drops the timing of the first. The count text is that of
// the last run. With an even repeat the median is the upper of the two middle values, so 4 runs
// report the third smallest.
Sampled sampleDataSide(Directory& directory, const MixEntry& entry, int repeat)
{
    dataSide(directory, entry); // a first run warms the caches, as an operator's
                                // first search of the day does
    std::vector<double> rows, count;
    Sampled s;
    for (int i = 0; i < repeat; ++i) {
        const DataTiming t = dataSide(directory, entry);
        rows.push_back(t.rows);
        count.push_back(t.count);
        s.countText = t.countText;
    }
    s.rows = median(rows);
    s.count = median(count);
    return s;
}

// An alias that points straight at a directory, with no INI file read. The bracketed text stands
// where the name of a configuration file would be.
AliasSettings sqliteAlias(const QString& dir)
{
    AliasSettings alias;
    alias.alias = defaultAlias();
    alias.configFile = u"(dirdesk-bench)"_s;
    alias.path = dir;
    return alias;
}

// key=value pairs of a libpq connection string, as the desk's INI file would
// give them.
AliasSettings postgresAlias(const QString& conninfo)
{
    AliasSettings alias;
    alias.alias = defaultAlias();
    alias.configFile = u"(dirdesk-bench --pg)"_s;
    alias.driver = AliasSettings::Driver::Postgres;
    QStringList rest;
    // Pairs are split at spaces, so a value must not contain one. Four keys go to their own fields
    // and the rest is passed on as options: "host=db port=5433 sslmode=require" sets host and port
    // and leaves "sslmode=require". A repeated key among the four keeps its last value.
    for (const QString& pair : conninfo.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = pair.section(u'=', 0, 0);
        // Takes everything after the first equals sign, so a value that itself contains one stays
        // whole.
        const QString value = pair.section(u'=', 1);
        if (key == u"host")
            alias.host = value;
        else if (key == u"port")
            alias.port = value;
        else if (key == u"dbname")
            alias.dbname = value;
        else if (key == u"user")
            alias.user = value;
        else
            rest << pair;
    }
    alias.options = rest.join(u' ');
    return alias;
}

// Picks one phone per table for the lookups of the mix, over a connection of its own. A phone that
// no row provides stays an empty string; a persons file that cannot be opened throws.
MixPhones phonesOf(const QString& dir)
{
    MixPhones phones;
    const QString connection = u"dirdesk-bench-phones"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        // The options must be set before open() to take effect. Read-only, because picking phones
        // must not change the directory being measured.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        db.setDatabaseName(QDir(dir).filePath(SqliteEngine::personsFileName()));
        if (!db.open())
            throw Error(u"cannot open "_s + db.databaseName() + u": "_s + db.lastError().text());
        QSqlQuery q(db);
        // Grouping with a count of one leaves only phones that a single row holds, so the person
        // lookup has exactly one row with that number.
        q.exec(u"SELECT phone FROM chast_am WHERE length(phone) = 6 GROUP BY phone HAVING count(*) = 1 LIMIT 1"_s);
        if (q.next())
            phones.person = q.value(0).toString();
        // The enterprises live in a second file, attached to the same connection under a schema
        // name. Binding the path spares quoting it, whatever characters the directory name has.
        q.prepare(u"ATTACH DATABASE ? AS firms"_s);
        q.addBindValue(QDir(dir).filePath(SqliteEngine::enterprisesFileName()));
        q.exec();
        // An organisation with a name: the phone path lists the rows of the name that holds the phone.
        q.exec(
            u"SELECT phone FROM firms.firsttable_am WHERE phone IS NOT NULL AND name <> '' AND rowid % 97 = 0 LIMIT 1"_s);
        if (q.next())
            phones.enterprise = q.value(0).toString();
    }
    // The inner block has ended, so the database handle and the query are gone. Qt warns about a
    // connection still in use if it is removed while such objects exist.
    QSqlDatabase::removeDatabase(connection);
    return phones;
}

// The same choice on PostgreSQL. Unlike the SQLite overload it does not throw when the connection
// fails to open: both phones then stay empty and the caller goes on with them.
MixPhones phonesOf(const AliasSettings& pg)
{
    MixPhones phones;
    const QString connection = u"dirdesk-bench-pg-phones"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
        db.setDatabaseName(pg.dbname);
        db.setUserName(pg.user);
        db.setConnectOptions(PostgresEngine::connectOptions(pg));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(u"SELECT phone FROM chast_am WHERE length(phone) = 6 AND id % "
                   u"1009 = 0 GROUP BY phone "
                   "HAVING count(*) = 1 LIMIT 1"_s);
            if (q.next())
                phones.person = q.value(0).toString();
            q.exec(u"SELECT phone FROM firsttable_am WHERE phone IS NOT NULL AND name <> '' AND id % 97 = 0 LIMIT 1"_s);
            if (q.next())
                phones.enterprise = q.value(0).toString();
        }
    }
    // As above, the handles must be destroyed before the connection is removed, hence the block.
    QSqlDatabase::removeDatabase(connection);
    return phones;
}

// Two decimals below 10 ms and one from there on: 3.456 becomes 3.46 and 12.34 becomes 12.3. The
// choice is made before rounding, so 9.996 prints as 10.00.
QString ms(double v)
{
    return v < 10 ? QString::number(v, 'f', 2) : QString::number(v, 'f', 1);
}

// dataSideOnly: without the plain files and the window, whose figures take minutes at millions of rows.
void sqlitePart(QString dir, qint64 persons, int repeat, const char* self, const QString& only, bool dataSideOnly)
{
    {
        // Declared first in the block and so destroyed last: the directories, limits and window
        // below are gone before the temporary files are deleted. A demo made without --dir lives
        // here and disappears with it; one made under --dir stays for the next run.
        QTemporaryDir scratch;
        if (dir.isEmpty())
            dir = scratch.filePath(u"demo"_s);
        // The persons file alone decides whether a directory is there. If it exists nothing is
        // written, and the requested number of persons has no effect.
        if (!QFile::exists(QDir(dir).filePath(SqliteEngine::personsFileName()))) {
            tooling::DemoOptions options;
            options.persons = persons;
            // One enterprise for every five persons, in whole numbers: 1000000 persons give
            // 200000.
            options.enterprises = options.persons / 5;
            tooling::Progress progress = tooling::Progress::forTerminal(stderr);
            tooling::WriterOptions writerOptions;
            writerOptions.progress = &progress;
            // The structures are built for the letter comparison the searches will use, so that a
            // demo made here fits the --yo of this run.
            writerOptions.structures = tooling::defaultSearchStructures(searchLetters);
            // The time covers opening the writer, writing the rows and the commit.
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<tooling::DirectoryWriter> writer = tooling::openSqliteWriter(dir, writerOptions);
            tooling::writeDemoDirectory(options, *writer, progress);
            writer->commit();
            std::printf("demo directory: %lld persons, %lld enterprise rows, search "
                        "structures included: %.1f s\n\n",
                static_cast<long long>(options.persons), static_cast<long long>(options.enterprises),
                double(timer.elapsed()) / 1000.0);
        }
        // The plain copy goes to the scratch directory even when --dir is given, so nothing is
        // added to the user's directory and the copy is made anew on each run that needs it.
        const QString plainDir = scratch.filePath(u"plain"_s);
        if (!dataSideOnly)
            writePlainCopy(dir, plainDir);
        const MixPhones phones = phonesOf(dir);
        std::vector<MixEntry> mix = searchMix(phones);
        // The match is on part of the label and respects case.
        if (!only.isEmpty())
            std::erase_if(mix, [&](const MixEntry& entry) { return !entry.label.contains(only); });

        Directory fast(sqliteAlias(dir));
        // Stays empty in a data-side run; the loop below dereferences it only when that mode is
        // off.
        std::optional<Directory> plain;
        if (!dataSideOnly)
            plain.emplace(sqliteAlias(plainDir));
        std::optional<MemoryLimit> memoryPersons;
        std::optional<MemoryLimit> memoryEnterprises;
        {
            RowQuery warm(fast); // opens the connection the limits read from
            warm.setStatement(Statement {});
            warm.open();
            // The connection is found by part of its name, so the warming query must have opened
            // it first; first() needs a non-empty list. Passing false fetches the handle without
            // trying to open it again.
            const QSqlDatabase db
                = QSqlDatabase::database(QSqlDatabase::connectionNames().filter(u"dirdesk-sqlite"_s).first(), false);
            memoryPersons.emplace(db, u"main"_s, DirectoryTable::Persons);
            memoryEnterprises.emplace(db, u"firms"_s, DirectoryTable::Enterprises);
        }
        OperatorSide operatorSide(fast, searchLetters);

        if (dataSideOnly) {
            std::printf("| search | count | data side ms (rows + count) | in-memory limit ms |\n|---|--:|--:|--:|\n");
        } else {
            std::printf("| search | count | data side ms (rows + count) | operator side ms | "
                        "plain full scan ms | "
                        "speed-up | in-memory limit ms |\n|---|--:|--:|--:|--:|--:|--:|\n");
        }
        // Sums of logarithms for the geometric means, in which each search weighs the same by
        // ratio however long it takes: 2 ms and 8 ms average to exp((ln 2 + ln 8) / 2) = 4 ms, not
        // 5.
        double logFast = 0, logPlain = 0, logOperator = 0, logMemory = 0;
        int n = 0;
        for (const MixEntry& entry : mix) {
            const Sampled f = sampleDataSide(fast, entry, repeat);
            // Full scans are slow, so the plain copy gets a third of the runs but at least one: 7
            // repeats become 2, and 2 become 1, each after its warm-up run. In a data-side run the
            // fast figures stand in, which also keeps the count note below empty.
            const Sampled p = dataSideOnly ? f : sampleDataSide(*plain, entry, std::max(1, repeat / 3));
            const double op = dataSideOnly ? 0.0 : operatorSide.median(entry, repeat);
            std::optional<QString> phone;
            // Built again only for the in-memory limit, which needs the text of the row query. The
            // phone is required by the call and not used here.
            const SearchStatements statements = statementsFor(entry, phone);
            // Each limit holds one table, so the window of the search decides which one can answer
            // it.
            const MemoryLimit& limit = entry.window == DirectoryWindow::Persons ? *memoryPersons : *memoryEnterprises;
            std::vector<double> mem;
            for (int i = 0; i < repeat; ++i) {
                QElapsedTimer timer;
                timer.start();
                limit.run(statements.rows.query);
                mem.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            // Both directories hold the same rows, so the counts are expected to agree. The note
            // appears in the table only when they differ, and then shows the plain count beside
            // the fast one.
            const QString countNote = f.countText == p.countText ? QString() : u" (plain: "_s + p.countText + u')';
            if (dataSideOnly) {
                std::printf("| %s | %s | %s | %s |\n", qPrintable(entry.label), qPrintable(f.countText),
                    qPrintable(ms(f.rows) + u" + "_s + ms(f.count)), qPrintable(ms(median(mem))));
            } else {
                // The speed-up is the plain total over the fast total: 500 ms against 4 ms prints
                // as 125×.
                std::printf("| %s | %s%s | %s | %s | %s | %.0f× | %s |\n", qPrintable(entry.label),
                    qPrintable(f.countText), qPrintable(countNote), qPrintable(ms(f.rows) + u" + "_s + ms(f.count)),
                    qPrintable(ms(op)), qPrintable(ms(p.total())), p.total() / f.total(), qPrintable(ms(median(mem))));
            }
            std::fflush(stdout);
            logFast += std::log(f.total());
            logPlain += std::log(p.total());
            // In a data-side run op is 0 and this sum becomes minus infinity. That does no harm,
            // as the operator side is not printed in that mode.
            logOperator += std::log(op);
            // The floor of 0.001 ms keeps a median of zero from turning the whole mean into zero.
            logMemory += std::log(std::max(median(mem), 0.001));
            ++n;
        }
        if (dataSideOnly) {
            std::printf("| **geometric mean** | | **%s** | %s |\n\n", qPrintable(ms(std::exp(logFast / n))),
                qPrintable(ms(std::exp(logMemory / n))));
            if (only.isEmpty()) {
                std::printf("%s\n", qPrintable(suggestionTiming(fast, repeat, searchLetters)));
                std::printf("resident memory after opening a %s\n", qPrintable(measureMemory(self, dir)));
            }
            return;
        }
        // The overall speed-up is the geometric mean of the single speed-ups, which equals the
        // ratio of the two means: factors of 10 and 1000 give 100.
        std::printf("| **geometric mean** | | **%s** | **%s** | **%s** | **%.0f×** "
                    "| %s |\n\n",
            qPrintable(ms(std::exp(logFast / n))), qPrintable(ms(std::exp(logOperator / n))),
            qPrintable(ms(std::exp(logPlain / n))), std::exp((logPlain - logFast) / n),
            qPrintable(ms(std::exp(logMemory / n))));

        // A chosen few searches are for trying a change; the whole-window figures take minutes at millions of rows.
        if (!only.isEmpty())
            return;
        std::printf("%s\n", qPrintable(suggestionTiming(fast, repeat, searchLetters)));
        std::printf("start-up to a visible window (dirdesk-b, Xvfb): %s\n", qPrintable(measureStartup(dir)));
        std::printf("resident memory after opening a %s\n", qPrintable(measureMemory(self, dir)));
        std::printf("the same on the plain statements: %s\n\n", qPrintable(measureMemory(self, plainDir)));
    }
}

// The load run's line over all searches.
void printLoad(const LoadResult& load, const QString& pace)
{
    std::printf("load, %d desks (processes) for %d s, %s: %lld searches (%.1f per second), p50 %s ms, p95 %s ms, "
                "p99 %s ms, %lld errors%s\n\n",
        load.desks, load.seconds, qPrintable(pace), static_cast<long long>(load.all.searches), load.throughput(),
        qPrintable(ms(load.all.p50)), qPrintable(ms(load.all.p95)), qPrintable(ms(load.all.p99)),
        static_cast<long long>(load.errors),
        load.firstError.isEmpty() ? "" : qPrintable(u" (first: "_s + load.firstError + u')'));
}

// Times the mix from one desk first, then puts many desks on the server, and last repeats the
// paced load beside a refresh if a command was given. The first timing comes before the load so
// that it is not slowed by it.
void postgresPart(const QString& conninfo, int repeat, int desks, int seconds, int thinkMs, const QString& self,
    const QString& only, const QString& refresh)
{
    {
        const AliasSettings alias = postgresAlias(conninfo);
        const std::vector<MixEntry> mix = searchMix(phonesOf(alias));
        Directory pg(alias);
        std::printf("PostgreSQL (%s):\n\n| search | count | data side ms (rows + "
                    "count) |\n|---|--:|--:|\n",
            qPrintable(alias.dbname));
        double logPg = 0;
        int timed = 0;
        for (const MixEntry& entry : mix) {
            if (!only.isEmpty() && !entry.label.contains(only))
                continue;
            // Only searches that pass the filter are counted, as the mean must be divided by their
            // number and not by the size of the mix. With none, the max below avoids a division by
            // zero and the mean prints as 1.00.
            ++timed;
            const Sampled s = sampleDataSide(pg, entry, repeat);
            std::printf("| %s | %s | %s |\n", qPrintable(entry.label), qPrintable(s.countText),
                qPrintable(ms(s.rows) + u" + "_s + ms(s.count)));
            std::fflush(stdout);
            logPg += std::log(s.total());
        }
        std::printf("| **geometric mean** | | **%s** |\n\n", qPrintable(ms(std::exp(logPg / std::max(1, timed)))));
        // With no load time the part ends after the table, and a refresh command is not started
        // either.
        if (seconds <= 0)
            return;
        // Beside a refresh, the paced run alone is compared with itself during the refresh.
        const std::vector<int> paces = refresh.isEmpty() ? std::vector<int> {thinkMs, 0} : std::vector<int> {thinkMs};
        // A pause of 0 means that each desk searches back to back. The traffic is the everyday
        // part of the full mix; the --only filter narrows the table above but not the load.
        for (int think : paces) {
            const LoadResult load = runLoad(self, conninfo, everydaySearches(mix), desks, seconds, think);
            const QString pace = think > 0 ? u"a pause of %1 ms on average between a desk's searches"_s.arg(think)
                                           : u"searches back to back"_s;
            printLoad(load, pace);
            std::printf("| search | searches | p50 ms | p95 ms | p99 ms |\n|---|--:|--:|--:|--:|\n");
            for (const auto& [label, p] : load.perKind) {
                std::printf("| %s | %lld | %s | %s | %s |\n", qPrintable(label), static_cast<long long>(p.searches),
                    qPrintable(ms(p.p50)), qPrintable(ms(p.p95)), qPrintable(ms(p.p99)));
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        if (refresh.isEmpty())
            return;
        // The paced run once more, while the directory is refreshed under the desks.
        QProcess loader;
        // The output of the command is collected in the process object and not printed, so it
        // cannot break up the report.
        loader.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer loading;
        loading.start();
        // start() returns at once, so the refresh runs while the load run below blocks. Going
        // through the shell lets the command use pipes and several steps.
        loader.start(u"/bin/sh"_s, {u"-c"_s, refresh});
        const LoadResult load = runLoad(self, conninfo, everydaySearches(mix), desks, seconds, thinkMs);
        // Waits without a time limit, since the exit status printed below has a meaning only once
        // the command has ended. A refresh longer than the load run therefore delays the report.
        loader.waitForFinished(-1);
        printLoad(load,
            u"a pause of %1 ms on average, during a refresh (`%2`: exit status %3 after %4 s)"_s.arg(thinkMs)
                .arg(refresh)
                .arg(loader.exitCode())
                .arg(double(loading.elapsed()) / 1000, 0, 'f', 1));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform set by
    // the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The benchmark starts itself again for some figures. These internal modes are handled before
    // the option parser, which does not know them and would end the process with an error.
    if (argc > 1 && qstrcmp(argv[1], "--probe-memory") == 0 && argc == 3)
        return probeMemory(QString::fromLocal8Bit(argv[2]));
    // One desk of the load run, started by the run itself: CONNINFO SECONDS THINK SEED.
    if (argc > 1 && qstrcmp(argv[1], "--load-desk") == 0 && argc == 6) {
        try {
            // Each desk process opens its own connection and works out the phones and the mix for
            // itself; only the connection string and three numbers are passed on the command line.
            const AliasSettings alias = postgresAlias(QString::fromLocal8Bit(argv[2]));
            return runDesk(alias, everydaySearches(searchMix(phonesOf(alias))), QByteArray(argv[3]).toInt(),
                QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toUInt());
        } catch (const Error& error) {
            std::fprintf(stderr, "dirdesk-bench desk: %s\n", error.what());
            return 1;
        }
    }

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption personsOption(u"persons"_s, u"persons in the demo directory"_s, u"N"_s, u"1000000"_s);
    const QCommandLineOption dirOption(
        u"dir"_s, u"demo directory to use (made there when it has no tables)"_s, u"DIR"_s);
    const QCommandLineOption repeatOption(u"repeat"_s, u"runs per search (median reported)"_s, u"K"_s, u"7"_s);
    const QCommandLineOption pgOption(
        u"pg"_s, u"also on PostgreSQL (a directory loaded with dirdesk-data)"_s, u"CONNINFO"_s);
    const QCommandLineOption desksOption(u"desks"_s, u"concurrent desks of the PostgreSQL load run"_s, u"K"_s, u"20"_s);
    const QCommandLineOption secondsOption(
        u"seconds"_s, u"length of the PostgreSQL load run (0: none)"_s, u"T"_s, u"60"_s);
    const QCommandLineOption pgOnlyOption(u"pg-only"_s, u"only the PostgreSQL part"_s);
    const QCommandLineOption dataSideOption(u"data-side"_s,
        u"SQLite: only the data side, the in-memory limit and the memory of a result read to its end"_s);
    const QCommandLineOption thinkOption(
        u"think"_s, u"mean pause between a desk's searches in the paced load run (ms)"_s, u"MS"_s, u"1000"_s);
    const QCommandLineOption refreshOption(u"refresh"_s,
        u"a command that refreshes the directory (an import into the primary), run beside a third, paced load run"_s,
        u"COMMAND"_s);
    const QCommandLineOption onlyOption(
        u"only"_s, u"only the searches whose label holds TEXT, without the start-up and memory figures"_s, u"TEXT"_s);
    const QCommandLineOption yoOption(u"yo"_s,
        u"same: the searches take ё and е as one letter, on a directory built for it (a demo made here is); exact: "
        "apart (default)"_s,
        u"HOW"_s, u"exact"_s);
    parser.addOptions({personsOption, dirOption, repeatOption, pgOption, desksOption, secondsOption, pgOnlyOption,
        thinkOption, onlyOption, dataSideOption, refreshOption, yoOption});
    parser.process(app);
    // Text that is not a number converts to 0, so it ends up as one run, as do zero and negative
    // values. The medians thus have at least one sample.
    const int repeat = std::max(1, parser.value(repeatOption).toInt());
    const std::optional<YoLetters> yo = parseYoLetters(parser.value(yoOption));
    if (!yo) {
        std::fprintf(stderr, "dirdesk-bench: --yo must be same or exact\n");
        return 2;
    }
    // Set before either part runs, because building the demo, composing the statements and timing
    // the suggestions all read it.
    searchLetters = *yo;

    // The SQLite part runs first. An error thrown in it ends the program with status 1 before the
    // PostgreSQL part is reached, though the table rows already flushed remain in the output.
    try {
        if (!parser.isSet(pgOnlyOption))
            sqlitePart(parser.value(dirOption), parser.value(personsOption).toLongLong(), repeat, argv[0],
                parser.value(onlyOption), parser.isSet(dataSideOption));
        if (parser.isSet(pgOption))
            postgresPart(parser.value(pgOption), repeat, parser.value(desksOption).toInt(),
                parser.value(secondsOption).toInt(), parser.value(thinkOption).toInt(),
                QCoreApplication::applicationFilePath(), parser.value(onlyOption), parser.value(refreshOption));
    } catch (const Error& error) {
        std::fprintf(stderr, "dirdesk-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
