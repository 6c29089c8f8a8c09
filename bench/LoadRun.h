#pragma once
// The load run of the benchmark on PostgreSQL: several desks, each a process of its own with its own connection
// and its own (offscreen) windows, search the mix for a while, as the desks of a service do; the latencies from
// Enter to the filled detail panel (per search kind and over all) and errors are counted.

#include "bench/SearchMix.h"
#include "data/AliasConfig.h"

#include <QString>

#include <vector>

namespace dirdesk::bench {

struct Percentiles {
    qint64 searches = 0;
    double p50 = 0;
    double p95 = 0;
    double p99 = 0;
};

struct LoadResult {
    int desks = 0;
    int thinkMs = 0;
    int seconds = 0;
    qint64 errors = 0;
    QString firstError;
    Percentiles all;
    std::vector<std::pair<QString, Percentiles>> perKind; // in the order of the mix
    double throughput() const { return seconds > 0 ? double(all.searches) / seconds : 0; }
};

// thinkMs: the mean pause of a desk between two searches (uniform from 0 to twice that); 0 searches back to back.
// self: this program, started once per desk with runDesk's arguments.
LoadResult runLoad(const QString& self, const QString& conninfo, const std::vector<MixEntry>& mix, int desks,
    int seconds, int thinkMs);

// One desk of a load run, in its own process: opens its windows and its connection, writes "ready" and waits for a
// line on stdin; then searches the mix in its windows until the time is up and writes one line per search to
// stdout, "ok<TAB>INDEX<TAB>MS" or "error<TAB>TEXT" (INDEX: the search's place in the mix).
int runDesk(const AliasSettings& alias, const std::vector<MixEntry>& mix, int seconds, int thinkMs, quint32 seed);

} // namespace dirdesk::bench
