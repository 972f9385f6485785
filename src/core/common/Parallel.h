#pragma once

#include <functional>

namespace ovalis::common {

/// The number of threads a run of `requested` threads uses: 0 means every core, at least 1.
int ResolveThreadCount(int requested);

/// Calls body(i) once for every i in [0, count), spread over up to `threads` threads of which the
/// calling thread is one. Each body must write only what belongs to its own i.
void ParallelFor(int count, int threads, const std::function<void(int)> &body);

} // namespace ovalis::common
