#pragma once
// The load run of the benchmark on PostgreSQL: several desks (threads, each with its own connection through the
// desk's data layer) search the mix in a loop for a while; latencies and errors are counted.

#include "bench/SearchMix.h"
#include "data/AliasConfig.h"

#include <QString>

namespace dirdesk::bench {

struct LoadResult {
    int desks = 0;
    int thinkMs = 0;
    int seconds = 0;
    qint64 searches = 0;
    qint64 errors = 0;
    QString firstError;
    double p50 = 0;
    double p95 = 0;
    double p99 = 0;
    double throughput() const { return seconds > 0 ? double(searches) / seconds : 0; }
};

// thinkMs: the mean pause of a desk between two searches (uniform from 0 to twice that); 0 searches back to back.
LoadResult runLoad(const AliasSettings& alias, const std::vector<MixEntry>& mix, int desks, int seconds, int thinkMs);

} // namespace dirdesk::bench
