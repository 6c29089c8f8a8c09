#pragma once
// A result whose first rows were read elsewhere (by the connection of the searches that follow the operator's
// typing): they are handed out first, and the rest, when a reader wants it, is read here by running the statement
// again and skipping the rows already handed out. Both readings give the same rows in the same order as long as
// they read the same generation of the directory; a rest of another generation throws DirectoryChanged, and the
// owner runs the search again.

#include "data/RowSource.h"

#include <functional>
#include <memory>

namespace dirdesk {

class ContinuedRowSource : public RowSource {
public:
    using Rest = std::function<std::unique_ptr<RowSource>()>;

    // more: whether the result has rows after first; rest: runs the statement here (not asked for when there are
    // none).
    ContinuedRowSource(QStringList columns, std::vector<Row> first, bool more, QByteArray generation, Rest rest);

    const QStringList& columns() const override { return m_columns; }
    bool fetch(qsizetype max, std::vector<Row>& out) override;
    QByteArray generation() const override { return m_generation; }

private:
    QStringList m_columns;
    std::vector<Row> m_first;
    size_t m_taken = 0; // of m_first
    bool m_more;
    QByteArray m_generation;
    Rest m_restFactory;
    std::unique_ptr<RowSource> m_rest;
};

} // namespace dirdesk
