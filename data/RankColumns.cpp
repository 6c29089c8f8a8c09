/*
 * Reads a column of per-rank numbers through a sliding window and filters bit sets of ranks by it.
 * The column's size is checked against its row count on construction and each refill is checked
 * against the ranks, so a mismatch ends in an Error. Filtering walks ranks upwards, which is the
 * order the window serves cheaply.
 */
#include "data/RankColumns.h"

#include "data/Error.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dirdesk {

namespace {

// The numbers read at a time: a few hundred microseconds of a pass, in a buffer that stays in the cache.
constexpr qsizetype kWindowBytes = 64 * 1024;

[[noreturn]] void damaged()
{
    throw Error(u"Поисковые структуры повреждены: столбец не сходится с числом строк"_s);
}

} // namespace

RankColumn::RankColumn(ListStream stream, qint64 rows) : m_stream(std::move(stream)), m_rows(rows)
{
    unsigned char width = 0;
    if (m_stream.size < 1 || rows < 0)
        damaged();
    m_stream.read(0, reinterpret_cast<char*>(&width), 1);
    m_width = width;
    // The size must match exactly: 1000 rows of width 2 take 2001 bytes.
    if ((m_width != 1 && m_width != 2 && m_width != 4) || m_stream.size != 1 + rows * m_width)
        damaged();
}

int RankColumn::widthFor(quint64 most)
{
    // 255 still fits one byte, 256 needs two and 65536 needs four.
    return most <= 0xFF ? 1 : most <= 0xFFFF ? 2 : 4;
}

void RankColumn::readFrom(qint64 rank)
{
    if (rank < 1 || rank > m_rows)
        damaged();
    // The window starts at the rank asked for, so a step back before it costs a new read. At width
    // 4 it holds up to 16384 numbers.
    m_count = std::min<qint64>(kWindowBytes / m_width, m_rows - rank + 1);
    m_window.resize(size_t(m_count * m_width));
    m_stream.read(1 + (rank - 1) * m_width, reinterpret_cast<char*>(m_window.data()), m_count * m_width);
    m_first = rank;
}

RankSet::RankSet(qint64 rows, bool every) : m_bits(size_t(rows / 64 + 1), every ? ~quint64(0) : 0), m_rows(rows)
{
    // Rank 0 is no row; nor is any rank after the last.
    m_bits.front() &= ~quint64(1);
    // For 100 rows there are two words and past is 37, which keeps bits 0 to 36 of the second:
    // ranks 64 to 100. For 63 rows past is 0 and the single word is full.
    const int past = int((rows + 1) & 63);
    if (past != 0)
        m_bits.back() &= (quint64(1) << past) - 1;
}

void RankSet::outside()
{
    throw Error(u"Поисковые структуры повреждены: номер строки вне таблицы"_s);
}

void RankSet::keepWhere(RankColumn& column, const std::vector<unsigned char>& wanted)
{
    // Ranks beyond the end of a shorter column get no kept bit and so drop out.
    const qint64 last = std::min(m_rows, column.rows());
    const quint32 known = quint32(wanted.size());
    for (size_t w = 0; w < m_bits.size(); ++w) {
        // A word with no ranks left is skipped without touching the column, so earlier filters
        // make later ones cheaper.
        if (m_bits[w] == 0)
            continue;
        quint64 kept = 0;
        const qint64 to = std::min<qint64>(last, qint64(w) * 64 + 63);
        for (qint64 rank = std::max<qint64>(1, qint64(w) * 64); rank <= to; ++rank) {
            const quint32 n = column.at(rank);
            kept |= quint64(n < known && wanted[n]) << (rank & 63);
        }
        m_bits[w] &= kept;
    }
}

qint64 RankSet::count() const
{
    qint64 n = 0;
    for (quint64 word : m_bits)
        n += __builtin_popcountll(word);
    return n;
}

void RankSet::keepOnly(const RankSet& other)
{
    // Words the other set does not have count as empty.
    for (size_t w = 0; w < m_bits.size(); ++w)
        m_bits[w] &= w < other.m_bits.size() ? other.m_bits[w] : 0;
}

void RankSet::addAll(const RankSet& other)
{
    for (size_t w = 0; w < m_bits.size() && w < other.m_bits.size(); ++w)
        m_bits[w] |= other.m_bits[w];
}

} // namespace dirdesk
