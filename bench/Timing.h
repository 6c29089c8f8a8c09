#pragma once
// Small helpers of the benchmark's arithmetic.

#include <algorithm>
#include <vector>

namespace dirdesk::bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The value below which the given share of the sorted values lie.
inline double percentile(const std::vector<double>& sorted, double share)
{
    if (sorted.empty())
        return 0;
    const size_t i = std::min(sorted.size() - 1, size_t(share * double(sorted.size())));
    return sorted[i];
}

} // namespace dirdesk::bench
