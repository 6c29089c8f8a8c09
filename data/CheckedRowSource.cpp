/*
 * Both sources read a batch into a local vector and append it to the caller's rows only after the
 * read has succeeded, so a failed read adds nothing. One then compares generations. The other
 * counts the rows it delivered and, on an ordinary Error, replays that many on the plain source
 * before reading on. DirectoryChanged passes through both, because a result cannot be continued on
 * a changed directory.
 */
#include "data/CheckedRowSource.h"

#include "data/Error.h"
#include "data/Logging.h"

namespace dirdesk {

void logFallback(const QString& reason)
{
    qCWarning(
        searchLog, "search structures not used for this search, plain statement instead: %s", qUtf8Printable(reason));
}

GenerationCheckedSource::GenerationCheckedSource(
    std::shared_ptr<void> engine, std::unique_ptr<RowSource> inner, QByteArray generation, GenerationReader current)
    : m_engine(std::move(engine)),
      m_inner(std::move(inner)),
      m_generation(std::move(generation)),
      m_current(std::move(current))
{
}

GenerationCheckedSource::~GenerationCheckedSource()
{
    // The inner source's statements go before the engine that owns their connection.
    m_inner.reset();
}

bool GenerationCheckedSource::fetch(qsizetype max, std::vector<Row>& out)
{
    std::vector<Row> batch;
    bool more = false;
    try {
        more = m_inner->fetch(max, batch);
    } catch (const DirectoryChanged&) {
        // DirectoryChanged derives from Error, so this handler has to stand before the next one.
        throw;
    } catch (const Error&) {
        // A file copied over the open one reads as damaged, a dropped table as missing: that is a refresh, not a
        // fault of the directory.
        if (m_current() != m_generation)
            throw DirectoryChanged();
        throw;
    }
    if (m_current() != m_generation)
        throw DirectoryChanged();
    out.insert(out.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    return more;
}

FallbackRowSource::FallbackRowSource(std::unique_ptr<RowSource> planned, PlainFactory plain)
    : m_source(std::move(planned)), m_plain(std::move(plain))
{
    if (!m_source)
        switchToPlain();
}

void FallbackRowSource::switchToPlain()
{
    m_source = m_plain();
    m_onPlain = true;
    std::vector<Row> skipped;
    // With 10000 rows delivered this asks for 4096, 4096 and 1808; a short batch only lowers left
    // by the rows it really held.
    for (qint64 left = m_delivered; left > 0;) {
        skipped.clear();
        const qsizetype n = qsizetype(std::min<qint64>(left, 4096));
        const bool more = m_source->fetch(n, skipped);
        left -= qint64(skipped.size());
        if (!more && left > 0)
            throw Error(QStringLiteral("Ошибка базы данных: результат поиска стал короче во время чтения"));
    }
}

bool FallbackRowSource::fetch(qsizetype max, std::vector<Row>& out)
{
    std::vector<Row> batch;
    bool more = false;
    try {
        more = m_source->fetch(max, batch);
    } catch (const DirectoryChanged&) {
        throw;
    } catch (const Error& error) {
        if (m_onPlain)
            throw;
        logFallback(error.text());
        switchToPlain();
        // Rows the failed read left here were never counted in m_delivered, so the plain source
        // gives them again; keeping them would hand them out twice.
        batch.clear();
        more = m_source->fetch(max, batch);
    }
    m_delivered += qint64(batch.size());
    out.insert(out.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    return more;
}

} // namespace dirdesk
