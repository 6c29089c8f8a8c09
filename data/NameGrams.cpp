#include "data/NameGrams.h"

#include "data/Error.h"
#include "data/NamePattern.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <map>

namespace dirdesk {

namespace {

void appendVarint(QByteArray& out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// What a list may hold. Ranks are places in a table of at most a few million rows and positions places in a
// name; far larger numbers can only come from damage, and keeping to these bounds keeps every sum and
// comparison made with them exact.
constexpr quint64 kMaxRank = quint64(1) << 48;
constexpr quint64 kMaxPhones = quint64(1) << 31;
constexpr quint64 kMaxPosition = quint64(1) << 30;

[[noreturn]] void damaged(const QString& what)
{
    throw Error(QStringLiteral("Поисковые структуры повреждены: ") + what);
}

[[noreturn]] Q_DECL_COLD_FUNCTION void cutOff()
{
    damaged(QStringLiteral("оборванный список строк"));
}

void checkRankStep(quint64 delta, qint64 previous, bool first)
{
    if ((!first && delta == 0) || delta > kMaxRank - quint64(previous))
        damaged(QStringLiteral("номера строк в списке не по порядку или вне допустимых пределов"));
}

} // namespace

PostingListReader::PostingListReader(QByteArray list)
    : m_list(std::move(list)),
      m_p(reinterpret_cast<const unsigned char*>(m_list.constData())),
      m_end(m_p + m_list.size())
{
}

PostingListReader::PostingListReader(ListStream stream, qsizetype piece)
    : m_list(std::max<qsizetype>(piece, 1), Qt::Uninitialized),
      m_stream(std::move(stream)),
      m_unread(quint64(std::max<qsizetype>(m_stream.size, 0))),
      m_p(reinterpret_cast<const unsigned char*>(m_list.constData())),
      m_end(m_p)
{
}

bool PostingListReader::refill()
{
    if (!m_stream.read || m_unread == 0)
        return false;
    const qsizetype n = qsizetype(std::min(quint64(m_list.size()), m_unread));
    m_stream.read(m_read, m_list.data(), n);
    m_read += n;
    m_unread -= quint64(n);
    m_p = reinterpret_cast<const unsigned char*>(m_list.constData());
    m_end = m_p + n;
    return true;
}

// Most numbers of a list (positions, phones, the gaps between ranks of common letters) take one byte.
template <bool checked>
inline quint64 PostingListReader::varint()
{
    if (checked && m_p == m_end && !refill())
        cutOff();
    if (*m_p < 0x80)
        return *m_p++;
    return longVarint<checked>();
}

template <bool checked>
quint64 PostingListReader::longVarint()
{
    quint64 v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (checked && m_p == m_end && !refill())
            cutOff();
        const unsigned char b = *m_p++;
        // The tenth byte has room for one bit only.
        if (shift == 63 && b > 1)
            break;
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    damaged(QStringLiteral("неверное число в списке строк"));
}

bool PostingListReader::next()
{
    if (m_p == m_end && !refill())
        return false;
    // A number takes ten bytes at most: away from the end of the buffer, a row is read without looking for it at
    // every byte, which is most of the cost of a list of millions of rows.
    constexpr ptrdiff_t kLongest = 10;
    const bool roomy = m_end - m_p >= 3 * kLongest;
    const quint64 delta = roomy ? varint<false>() : varint<true>();
    checkRankStep(delta, m_rank, m_first);
    m_rank += qint64(delta);
    m_first = false;
    const quint64 phones = roomy ? varint<false>() : varint<true>();
    if (phones > kMaxPhones)
        damaged(QStringLiteral("неверное число телефонов в списке строк"));
    m_phones = qint64(phones);
    const quint64 n = roomy ? varint<false>() : varint<true>();
    // Each position takes a byte at least.
    if (n == 0 || n > quint64(m_end - m_p) + m_unread)
        damaged(QStringLiteral("неверный список позиций"));
    if (m_starts.size() < n)
        m_starts.resize(n);
    m_startCount = n;
    int* out = m_starts.data();
    // Ascending, as the searches over them assume; checked here even when nobody asks for them.
    const bool allHere = n <= quint64(m_end - m_p) / kLongest;
    quint64 previous = 0;
    for (quint64 i = 0; i < n; ++i) {
        const quint64 position = allHere ? varint<false>() : varint<true>();
        if (position > kMaxPosition || (i > 0 && position <= previous))
            damaged(QStringLiteral("неверный список позиций"));
        out[i] = int(position);
        previous = position;
    }
    return true;
}

bool PostingListReader::seek(qint64 rank)
{
    while (m_first || m_rank < rank) {
        if (!next())
            return false;
    }
    return true;
}

PostingList decodePostingList(const QByteArray& list)
{
    return decodePostingList(PostingListReader(list));
}

PostingList decodePostingList(PostingListReader reader)
{
    PostingList rows;
    while (reader.next()) {
        rows.ranks.push_back(reader.rank());
        rows.phones.push_back(reader.phones());
        rows.starts.insert(rows.starts.end(), reader.beginStarts(), reader.endStarts());
        rows.closeRow();
    }
    return rows;
}

namespace {

// The rows whose name holds a run of three or more letters, with the positions where it starts: the trigrams
// along it, each starting where the one before starts plus one.
PostingList runRows(const QList<uint>& run, const PostingSource& source)
{
    PostingList result;
    for (qsizetype j = 0; j + 3 <= run.size(); ++j) {
        const char32_t gram[] = {char32_t(run[j]), char32_t(run[j + 1]), char32_t(run[j + 2])};
        std::optional<PostingListReader> list = source(QString::fromUcs4(gram, 3), true);
        if (!list)
            return PostingList{};
        PostingList rows = decodePostingList(std::move(*list));
        if (j == 0) {
            result = std::move(rows);
            continue;
        }
        PostingList kept;
        size_t a = 0;
        size_t b = 0;
        while (a < result.size() && b < rows.size()) {
            if (result.ranks[a] < rows.ranks[b]) {
                ++a;
            } else if (rows.ranks[b] < result.ranks[a]) {
                ++b;
            } else {
                // The run starts at s when its j-th trigram starts at s + j.
                const size_t before = kept.starts.size();
                for (const int* s = result.beginStarts(a); s != result.endStarts(a); ++s) {
                    if (std::binary_search(rows.beginStarts(b), rows.endStarts(b), qint64(*s) + j))
                        kept.starts.push_back(*s);
                }
                if (kept.starts.size() > before) {
                    kept.ranks.push_back(result.ranks[a]);
                    kept.phones.push_back(result.phones[a]);
                    kept.closeRow();
                }
                ++a;
                ++b;
            }
        }
        result = std::move(kept);
    }
    return result;
}

// One run's rows walked in rank order: a letter's or a pair's list as it stands, a longer run's rows gathered
// from its trigrams.
class RunCursor {
public:
    explicit RunCursor(PostingList rows) : m_rows(std::move(rows)) {}
    explicit RunCursor(PostingListReader list) : m_reader(std::move(list)) {}

    // To the first row at or after rank; false past the last.
    bool seek(qint64 rank)
    {
        if (m_reader)
            return m_reader->seek(rank);
        while (m_at < m_rows.size() && m_rows.ranks[m_at] < rank)
            ++m_at;
        return m_at < m_rows.size();
    }
    qint64 rank() const { return m_reader ? m_reader->rank() : m_rows.ranks[m_at]; }
    // A bound on the rows, known before any is read (a row of a list takes four bytes at least).
    size_t rowsAtMost() const { return m_reader ? size_t(m_reader->bytes() / 4) : m_rows.size(); }
    qint64 phones() const { return m_reader ? m_reader->phones() : m_rows.phones[m_at]; }
    const int* beginStarts() const { return m_reader ? m_reader->beginStarts() : m_rows.beginStarts(m_at); }
    const int* endStarts() const
    {
        return m_reader ? m_reader->endStarts() : m_rows.endStarts(m_at);
    }

private:
    std::optional<PostingListReader> m_reader;
    PostingList m_rows;
    size_t m_at = 0;
};

} // namespace

void appendPositions(QByteArray& list, qint64 previousRank, const Posting& posting, const std::vector<int>& positions)
{
    appendVarint(list, quint64(posting.rank - previousRank));
    appendVarint(list, quint64(posting.phones));
    appendVarint(list, quint64(positions.size()));
    for (int position : positions)
        appendVarint(list, quint64(position));
}

std::optional<NameMatch> matchNames(const QString& pattern, const PostingSource& source, size_t keepRanks)
{
    const NamePattern parsed = parseNamePattern(pattern);
    const std::vector<PatternRun>& runs = parsed.runs;
    if (runs.empty())
        return std::nullopt;

    // Runs of three letters or more narrow the rows down enough; the lists of shorter runs (a letter or a pair
    // is held by a large share of all names) are read only when there is nothing longer. Exact when every run
    // was read and the pattern is open at its end: the positions then settle order, gaps and anchoring.
    // Otherwise the index narrows the rows down and each is checked.
    const bool longRun = std::any_of(runs.begin(), runs.end(), [](const PatternRun& r) { return r.letters.size() >= 3; });
    std::vector<RunCursor> cursors;
    std::map<QList<uint>, size_t> cursorOf; // a run that comes again (.а.а.а) is read once
    std::vector<size_t> perRun;             // the cursor of each run read, in the order of the pattern
    size_t smallestRows = std::numeric_limits<size_t>::max(); // the rows found are at most those of any list
    // The positions tell where each run starts, not how long the name is: a pattern must end in % alone.
    bool exact = parsed.openEnd();
    for (const PatternRun& run : runs) {
        if (longRun && run.letters.size() < 3) {
            exact = false;
            continue;
        }
        const auto [known, fresh] = cursorOf.try_emplace(run.letters, cursors.size());
        if (fresh) {
            if (run.letters.size() >= 3) {
                cursors.emplace_back(runRows(run.letters, source));
            } else {
                std::optional<PostingListReader> list = source(
                    QString::fromUcs4(reinterpret_cast<const char32_t*>(run.letters.constData()), run.letters.size()), false);
                if (!list) {
                    NameMatch none;
                    none.exact = true;
                    return none;
                }
                cursors.emplace_back(std::move(*list));
            }
            smallestRows = std::min(smallestRows, cursors.back().rowsAtMost());
        }
        perRun.push_back(known->second);
    }

    NameMatch match;
    match.exact = exact;
    const size_t keep = exact ? keepRanks : std::numeric_limits<size_t>::max();
    match.ranks.reserve(std::min(smallestRows, keep));
    // One run anywhere in the name: its list is the answer, however short the run. Otherwise the runs are
    // checked in order.
    const bool inOrder = exact && !(runs.size() == 1 && runs.front().anyBefore && runs.front().skipBefore == 0);
    // One letter several times with nothing but % around (.а.а.а): a name holds it in order as often as it holds it
    // at all, so counting the positions settles each row.
    const bool oneLetterRepeated = inOrder && cursors.size() == 1 && std::all_of(runs.begin(), runs.end(), [](const PatternRun& r) {
        return r.anyBefore && r.skipBefore == 0 && r.letters.size() == 1;
    });
    // Each run with the cursor of its list and the end of the block it starts (runs joined by _ alone).
    struct Step {
        const RunCursor* cursor;
        qint64 skip;
        qint64 length;
        bool anyBefore;
        size_t blockEnd;
    };
    std::vector<Step> steps;
    if (inOrder) {
        for (size_t i = 0; i < runs.size(); ++i)
            steps.push_back({&cursors[perRun[i]], runs[i].skipBefore, runs[i].letters.size(), runs[i].anyBefore, 0});
        for (size_t i = 0; i < steps.size();) {
            size_t j = i + 1;
            while (j < steps.size() && !steps[j].anyBefore)
                ++j;
            steps[i].blockEnd = j;
            i = j;
        }
    }
    // Runs joined by _ alone stand at fixed distances: they are found together, as a block, at its earliest
    // start after the block before; the first block of a pattern without a leading % at its very start.
    const auto blocksInOrder = [&] {
        qint64 from = 0;
        for (size_t i = 0; i < steps.size();) {
            const Step& head = steps[i];
            const qint64 least = from + head.skip;
            const int* s = head.cursor->beginStarts();
            const int* const end = head.cursor->endStarts();
            // A name holds a run a few times at most: a scan beats a binary search.
            while (s != end && *s < least)
                ++s;
            bool found = false;
            for (; s != end; ++s) {
                if (!head.anyBefore && *s != least)
                    return false;
                qint64 at = *s + head.length;
                bool whole = true;
                for (size_t k = i + 1; k < head.blockEnd && whole; ++k) {
                    at += steps[k].skip;
                    whole = std::binary_search(steps[k].cursor->beginStarts(), steps[k].cursor->endStarts(), at);
                    at += steps[k].length;
                }
                if (whole) {
                    from = at;
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
            i = head.blockEnd;
        }
        return true;
    };
    // The rows every list holds, found by letting each list catch up with the furthest rank seen.
    qint64 target = 0;
    while (cursors.front().seek(target)) {
        target = cursors.front().rank();
        bool everyList = true;
        for (size_t k = 1; k < cursors.size() && everyList; ++k) {
            if (!cursors[k].seek(target))
                return match;
            if (cursors[k].rank() != target) {
                target = cursors[k].rank();
                everyList = false;
            }
        }
        if (!everyList)
            continue;
        const bool holds = !inOrder
                           || (oneLetterRepeated ? size_t(cursors.front().endStarts() - cursors.front().beginStarts()) >= runs.size()
                                                 : blocksInOrder());
        if (holds) {
            ++match.rows;
            match.phones += cursors.front().phones();
            if (match.ranks.size() < keep) {
                match.ranks.push_back(target);
            } else if (match.ranksKept) {
                match.ranks = {};
                match.ranksKept = false;
            }
        }
        ++target;
    }
    return match;
}

} // namespace dirdesk
