#pragma once
// Row sources that keep a result trustworthy while the directory under it may change: every batch is checked
// to come from the generation of the directory the result was opened on, and a planned result whose structures
// fail falls back to the plain statement without losing its place.

#include "data/RowSource.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace dirdesk {

// Reads the current generation of what a source reads from (file identities, table ids); throws Error when it
// cannot tell.
using GenerationReader = std::function<QByteArray()>;

// Hands out the rows of another source only when the directory still has the generation the result was opened
// on, read after each batch: a batch read while a refresh landed is never handed out. The engine the inner
// source reads through is kept alive as long as the source, so an old result can still be read to its end when
// a new directory has taken its place (a file replaced by rename keeps its old contents for open readers).
class GenerationCheckedSource : public RowSource {
public:
    GenerationCheckedSource(std::shared_ptr<void> engine, std::unique_ptr<RowSource> inner, QByteArray generation,
        GenerationReader current);
    ~GenerationCheckedSource() override;

    const QStringList& columns() const override { return m_inner->columns(); }
    // Throws DirectoryChanged when the generation changed since the result was opened.
    bool fetch(qsizetype max, std::vector<Row>& out) override;
    QByteArray generation() const override { return m_generation; }

private:
    std::shared_ptr<void> m_engine; // declared first: outlives the inner source and its statements
    std::unique_ptr<RowSource> m_inner;
    QByteArray m_generation;
    GenerationReader m_current;
};

// Reads a planned result and, when the structures fail (a damaged list, a missing index, a statement the
// engine refuses), reads on from the plain statement: the rows already handed out are skipped there, since both
// give the same rows in the same order. The failure is logged, not shown: the operator gets the right rows.
class FallbackRowSource : public RowSource {
public:
    using PlainFactory = std::function<std::unique_ptr<RowSource>()>;

    // planned may be empty when the planned statement could not even start.
    FallbackRowSource(std::unique_ptr<RowSource> planned, PlainFactory plain);

    const QStringList& columns() const override { return m_source->columns(); }
    bool fetch(qsizetype max, std::vector<Row>& out) override;

private:
    void switchToPlain();

    std::unique_ptr<RowSource> m_source;
    PlainFactory m_plain;
    bool m_onPlain = false;
    qint64 m_delivered = 0;
};

// Logs that a search left its structures for the plain statement, and why.
void logFallback(const QString& reason);

} // namespace dirdesk
