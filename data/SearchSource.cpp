#include "data/SearchSource.h"

#include "data/Error.h"
#include "data/Logging.h"
#include "data/SqlExecution.h"

#include <QElapsedTimer>

namespace dirdesk {

namespace {

// Wording for the log line only, such as: house = '5', owner of phone '123'. Values are put in as
// they are, without escaping.
QString conditionsText(const SearchQuery& query)
{
    QStringList parts;
    for (const Condition& condition : query.conditions) {
        const char* op = condition.comparison == Comparison::LowerLike ? " like " : " = ";
        parts << condition.column + QLatin1String(op) + QLatin1Char('\'') + condition.value + QLatin1Char('\'');
    }
    if (query.ownerOfPhone)
        parts << QStringLiteral("owner of phone '%1'").arg(*query.ownerOfPhone);
    return parts.isEmpty() ? QStringLiteral("no condition") : parts.join(QLatin1String(", "));
}

// Logs, once the first rows or the count have come, what the search was, how it ran and how long that took from
// the moment it was asked for. Only placed in front of a source while the category is switched on.
class TimedRowSource : public RowSource {
public:
    TimedRowSource(std::unique_ptr<RowSource> inner, QElapsedTimer started, QString what, QString path)
        : m_inner(std::move(inner)), m_started(started), m_what(std::move(what)), m_path(std::move(path))
    {
    }
    const QStringList& columns() const override { return m_inner->columns(); }
    bool fetch(qsizetype max, std::vector<Row>& out) override
    {
        // The caller's vector may already hold rows, so only the difference is logged.
        const std::size_t before = out.size();
        const bool more = m_inner->fetch(max, out);
        // Reached only when the fetch did not throw, so a failed first fetch leaves the line to
        // the next one.
        if (!m_logged) {
            m_logged = true;
            qCDebug(searchLog, "%s; access path: %s; first %lld row(s) in %lld ms", qUtf8Printable(m_what),
                qUtf8Printable(m_path), static_cast<long long>(out.size() - before),
                static_cast<long long>(m_started.elapsed()));
        }
        return more;
    }
    // Without this the base class would answer with an empty generation whenever logging is on.
    QByteArray generation() const override { return m_inner->generation(); }

private:
    std::unique_ptr<RowSource> m_inner;
    QElapsedTimer m_started;
    QString m_what;
    QString m_path;
    bool m_logged = false;
};

std::unique_ptr<RowSource> chooseSource(Planner& planner, const Statement& statement,
    const RankedRowSource::Executor& execute, const FallbackRowSource::PlainFactory& plain, QString& path)
{
    std::shared_ptr<const SearchPlan> plan;
    try {
        plan = planner.plan(statement);
    } catch (const DirectoryChanged&) {
        throw;
    } catch (const Error& error) {
        path = QStringLiteral("plain statement (the structures failed)");
        // The plain statement first: for a search nobody waits for any more it throws, and nothing failed.
        std::unique_ptr<RowSource> source = plain();
        logFallback(error.text());
        return source;
    }
    if (!plan) {
        path = QStringLiteral("plain statement");
        return plain();
    }
    path = plan->description;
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
        path = QStringLiteral("plain statement (the planned one failed: %1)").arg(plan->description);
    }
    return std::make_unique<FallbackRowSource>(std::move(planned), plain);
}

} // namespace

std::unique_ptr<RowSource> searchSource(Planner& planner, const Statement& statement,
    const RankedRowSource::Executor& execute, const FallbackRowSource::PlainFactory& plain)
{
    // Started before the planner is asked, so the logged time includes planning.
    QElapsedTimer started;
    started.start();
    QString path;
    std::unique_ptr<RowSource> source = chooseSource(planner, statement, execute, plain, path);
    // With logging off the source is returned unwrapped, and the description is not built.
    if (!searchLog().isDebugEnabled())
        return source;
    // Operator texts are no secret, and the support needs them to repeat a search.
    const QString what
        = QStringLiteral("search %1 of %2 (%3)")
              .arg(statement.kind == StatementKind::Count ? QStringLiteral("count") : QStringLiteral("rows"),
                  tableName(statement.query.table), conditionsText(statement.query));
    return std::make_unique<TimedRowSource>(std::move(source), started, what, path);
}

} // namespace dirdesk
