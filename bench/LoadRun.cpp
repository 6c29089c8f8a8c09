#include "bench/LoadRun.h"

#include "bench/OperatorSide.h"
#include "bench/Timing.h"
#include "data/Directory.h"
#include "data/Error.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace dirdesk::bench {

namespace {

// What a desk writes when its windows are open and it is connected; it then waits for a line on its input.
constexpr const char* kReady = "ready";

Percentiles percentilesOf(std::vector<double> latencies)
{
    std::sort(latencies.begin(), latencies.end());
    Percentiles p;
    p.searches = qint64(latencies.size());
    p.p50 = percentile(latencies, 0.50);
    p.p95 = percentile(latencies, 0.95);
    p.p99 = percentile(latencies, 0.99);
    return p;
}

} // namespace

int runDesk(const AliasSettings& alias, const std::vector<MixEntry>& mix, int seconds, int thinkMs, quint32 seed)
{
    QRandomGenerator random(seed);
    Directory directory(alias);
    // The desk's own windows (offscreen): a search is timed as the operator waits for it, from Enter to the filled
    // detail panel.
    OperatorSide desk(directory);
    // A desk of a service was started, and connected, long before the caller: the run's time starts when every
    // desk is ready, not while twenty programs start at once. The first search of each kind still finds the
    // caches of the desk and of its server connection cold.
    desk.openWindows(mix);
    directory.explain(Statement {StatementKind::Count, SearchQuery {}});
    std::printf("%s\n", kReady);
    std::fflush(stdout);
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
    while (QDateTime::currentMSecsSinceEpoch() < until) {
        if (thinkMs > 0)
            QThread::msleep(random.bounded(quint32(2 * thinkMs)));
        const quint32 index = random.bounded(quint32(mix.size()));
        try {
            const double ms = desk.once(mix[index]);
            std::printf("ok\t%u\t%.3f\n", index, ms);
        } catch (const Error& error) {
            std::printf("error\t%s\n", qPrintable(error.text().simplified()));
        }
        std::fflush(stdout);
    }
    return 0;
}

LoadResult runLoad(
    const QString& self, const QString& conninfo, const std::vector<MixEntry>& mix, int desks, int seconds, int thinkMs)
{
    LoadResult result;
    result.desks = desks;
    result.thinkMs = thinkMs;
    result.seconds = seconds;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < desks; ++i) {
        auto desk = std::make_unique<QProcess>();
        desk->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desk->start(self,
            {QStringLiteral("--load-desk"), conninfo, QString::number(seconds), QString::number(thinkMs),
                QString::number(1000 + i)});
        processes.push_back(std::move(desk));
    }
    QElapsedTimer starting;
    starting.start();
    for (auto& desk : processes) {
        while (!desk->canReadLine() && desk->state() != QProcess::NotRunning && starting.elapsed() < 120000)
            desk->waitForReadyRead(1000);
        if (desk->readLine().trimmed() != kReady && result.errors++ == 0)
            result.firstError = QStringLiteral("a desk process did not start");
    }
    for (auto& desk : processes) {
        desk->write("go\n");
        desk->waitForBytesWritten(1000);
    }
    std::vector<double> all;
    std::vector<std::vector<double>> perKind(mix.size());
    for (auto& desk : processes) {
        // A desk ends its last search after the time is up; a minute more is plenty even on a loaded machine.
        if (!desk->waitForFinished((seconds + 60) * 1000)) {
            desk->kill();
            desk->waitForFinished();
        }
        if (desk->exitStatus() != QProcess::NormalExit || desk->exitCode() != 0) {
            if (result.errors++ == 0)
                result.firstError = QStringLiteral("a desk process failed or did not finish");
        }
        const QList<QByteArray> lines = desk->readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 3 && fields[0] == "ok") {
                const size_t index = size_t(fields[1].toUInt());
                const double ms = fields[2].toDouble();
                if (index < mix.size()) {
                    perKind[index].push_back(ms);
                    all.push_back(ms);
                }
            } else if (fields.size() >= 2 && fields[0] == "error") {
                if (result.errors++ == 0)
                    result.firstError = QString::fromUtf8(fields[1]);
            }
        }
    }
    result.all = percentilesOf(std::move(all));
    for (size_t i = 0; i < mix.size(); ++i)
        result.perKind.emplace_back(mix[i].label, percentilesOf(std::move(perKind[i])));
    return result;
}

} // namespace dirdesk::bench
