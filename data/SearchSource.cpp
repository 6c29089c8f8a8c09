#include "data/SearchSource.h"

#include "data/Error.h"
#include "data/SqlExecution.h"

namespace dirdesk {

std::unique_ptr<RowSource> searchSource(Planner& planner, const Statement& statement,
                                        const RankedRowSource::Executor& execute,
                                        const FallbackRowSource::PlainFactory& plain)
{
    std::shared_ptr<const SearchPlan> plan;
    try {
        plan = planner.plan(statement);
    } catch (const DirectoryChanged&) {
        throw;
    } catch (const Error& error) {
        logFallback(error.text());
        return plain();
    }
    if (!plan)
        return plain();
    std::unique_ptr<RowSource> planned;
    try {
        if (statement.kind == StatementKind::Count)
            planned = std::make_unique<SqlQueryRowSource>(execute(plan->count), statement);
        else
            planned = std::make_unique<RankedRowSource>(execute, plan, planner, statement);
    } catch (const DirectoryChanged&) {
        throw;
    } catch (const Error& error) {
        logFallback(error.text());
    }
    return std::make_unique<FallbackRowSource>(std::move(planned), plain);
}

} // namespace dirdesk
