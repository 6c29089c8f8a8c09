#pragma once
// The memory of this process as the kernel reports it, for the benchmark's figures.

namespace dirdesk::bench {

// A kB figure of /proc/self/status by its key ("VmRSS:" resident, "VmHWM:" its peak); 0 when it cannot be read.
long long processStatusKb(const char* key);

} // namespace dirdesk::bench
