/*
 * Moves out the stored first rows, then opens the statement on demand and reads on behind the rows
 * already handed out.
 */
#include "data/ContinuedRowSource.h"

#include "data/Error.h"

namespace dirdesk {

ContinuedRowSource::ContinuedRowSource(
    QStringList columns, std::vector<Row> first, bool more, QByteArray generation, Rest rest)
    : m_columns(std::move(columns)),
      m_first(std::move(first)),
      m_more(more),
      m_generation(std::move(generation)),
      m_restFactory(std::move(rest))
{
}

bool ContinuedRowSource::fetch(qsizetype max, std::vector<Row>& out)
{
    if (m_taken < m_first.size()) {
        // A batch stops at the end of the stored rows: with 50 stored and max 80, the call gives
        // 50 and returns m_more, so a short batch alone does not mean the end.
        const size_t n = std::min(m_first.size() - m_taken, size_t(std::max<qsizetype>(max, 0)));
        for (size_t i = 0; i < n; ++i)
            out.push_back(std::move(m_first[m_taken + i]));
        m_taken += n;
        // m_taken keeps its value when the rows are dropped: later calls pass this branch by, and
        // it tells the rest how many to skip.
        if (m_taken == m_first.size())
            m_first.clear();
        return m_more || !m_first.empty();
    }
    if (!m_more)
        return false;
    if (!m_rest) {
        m_rest = m_restFactory();
        if (m_rest->generation() != m_generation)
            throw DirectoryChanged();
        std::vector<Row> skipped;
        for (qsizetype left = qsizetype(m_taken); left > 0;) {
            skipped.clear();
            const bool more = m_rest->fetch(left, skipped);
            left -= qsizetype(skipped.size());
            // Fewer rows than were handed out: the statement no longer gives the result that was read.
            if (left > 0 && (!more || skipped.empty()))
                throw DirectoryChanged();
        }
    }
    m_more = m_rest->fetch(max, out);
    return m_more;
}

} // namespace dirdesk
