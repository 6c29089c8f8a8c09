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
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
    Directory directory(alias);
    // The desk's own windows (offscreen): a search is timed as the operator waits for it, from Enter to the filled
    // detail panel.
    OperatorSide desk(directory);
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
