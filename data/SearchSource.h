#pragma once
// The rows of a search's statement on an engine: through the search structures when the planner has a plan for
// it, else through the plain statement; a plan that fails, before or while its rows are read, gives way to the
// plain statement for that search only, and the next search tries the structures again.

#include "data/CheckedRowSource.h"
#include "data/Planner.h"
#include "data/RankedRowSource.h"

namespace dirdesk {

std::unique_ptr<RowSource> searchSource(Planner& planner, const Statement& statement,
    const RankedRowSource::Executor& execute, const FallbackRowSource::PlainFactory& plain);

} // namespace dirdesk
