// dirdesk-bench: times the search mix on a directory, against the plain statements and the in-memory limit.

#include "bench/SearchMix.h"
#include "data/Directory.h"
#include "data/PhoneCursor.h"
#include "data/RowQuery.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace dirdesk;
using namespace dirdesk::bench;

namespace {

double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    double cpu = 0;   // ms of processor time for rows and count
    double rows = 0;  // ms: open with its first batch
    double count = 0; // ms
    QString countText;
};

Timing runOnce(Directory& directory, const MixEntry& entry)
{
    const Edition& edition = Edition::byId(entry.edition);
    ConditionBuilder conditions(edition.patternsFor(entry.window));
    SearchStatements statements;
    std::optional<QString> phone;
    if (entry.window == DirectoryWindow::Persons) {
        statements = buildPersonsSearch(entry.persons, edition, conditions);
    } else {
        const EnterpriseSearch search = buildEnterpriseSearch(entry.enterprise, edition, conditions);
        statements = search.statements;
        if (search.phonePath)
            phone = search.typedPhone;
    }
    RowQuery rows(directory);
    RowQuery count(directory);
    QElapsedTimer timer;
    const double cpu0 = cpuMs();
    timer.start();
    rows.setStatement(statements.rows);
    rows.open();
    Timing t;
    t.rows = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    count.setStatement(statements.count);
    count.open();
    t.countText = countBoxText(count);
    if (phone)
        moveToTypedPhone(rows, *phone);
    t.count = double(timer.nsecsElapsed()) / 1e6;
    t.cpu = cpuMs() - cpu0;
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dirOption(u"dir"_qs, u"directory with search structures"_qs, u"DIR"_qs);
    const QCommandLineOption plainOption(u"plain"_qs, u"the same directory without search structures"_qs, u"DIR"_qs);
    const QCommandLineOption repeatOption(u"repeat"_qs, u"runs per search (median reported)"_qs, u"N"_qs, u"7"_qs);
    parser.addOption(dirOption);
    parser.addOption(plainOption);
    parser.addOption(repeatOption);
    parser.process(app);
    const int repeat = std::max(1, parser.value(repeatOption).toInt());

    auto alias = [](const QString& dir) {
        AliasSettings a;
        a.alias = defaultAlias();
        a.configFile = u"(bench)"_qs;
        a.path = dir;
        return a;
    };
    Directory fast(alias(parser.value(dirOption)));
    std::optional<Directory> plain;
    if (parser.isSet(plainOption))
        plain.emplace(alias(parser.value(plainOption)));

    std::printf("%-45s %10s %10s %8s %12s %12s %9s\n", "search", "rows ms", "count ms", "cpu ms", "plain rows",
                "plain count", "count");
    double logFast = 0, logPlain = 0;
    int n = 0;
    for (const MixEntry& entry : searchMix()) {
        runOnce(fast, entry); // warm the cache
        std::vector<double> rowsMs, countMs, cpu;
        Timing last;
        for (int i = 0; i < repeat; ++i) {
            last = runOnce(fast, entry);
            rowsMs.push_back(last.rows);
            countMs.push_back(last.count);
            cpu.push_back(last.cpu);
        }
        const double total = median(rowsMs) + median(countMs);
        double plainRows = 0, plainCount = 0;
        if (plain) {
            runOnce(*plain, entry);
            std::vector<double> pr, pc;
            for (int i = 0; i < std::max(1, repeat / 3); ++i) {
                const Timing t = runOnce(*plain, entry);
                pr.push_back(t.rows);
                pc.push_back(t.count);
                if (t.countText != last.countText)
                    std::printf("  COUNT DIFFERS: plain %s\n", qPrintable(t.countText));
            }
            plainRows = median(pr);
            plainCount = median(pc);
            logPlain += std::log(plainRows + plainCount);
        }
        logFast += std::log(total);
        ++n;
        std::printf("%-45s %10.2f %10.2f %8.2f %12.1f %12.1f %9s\n", qPrintable(entry.label), median(rowsMs),
                    median(countMs), median(cpu), plainRows, plainCount, qPrintable(last.countText));
    }
    std::printf("geometric mean: %.2f ms", std::exp(logFast / n));
    if (plain)
        std::printf(", plain %.1f ms, speed-up %.0fx", std::exp(logPlain / n), std::exp((logPlain - logFast) / n));
    std::printf("\n");
    return 0;
}
