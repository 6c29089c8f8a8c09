#include "data/NameGrams.h"

#include "data/Error.h"
#include "data/NamePattern.h"
#include "data/RankColumns.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <exception>
#include <map>
#include <memory>
#include <thread>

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

// The positions of most rows are a few numbers under 128, a byte each: read eight bytes at once, and settle that
// the row's n bytes are single-byte numbers in ascending order without a branch per position, whose varying count
// would be mispredicted on almost every row. False when the row needs the careful way.
inline bool shortPositions(const unsigned char* p, int n, int* out)
{
    const quint64 word = qFromLittleEndian<quint64>(p);
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    constexpr quint64 kLow = 0x0101010101010101ULL;
    // The bytes 0 to n - 1, and the bytes 1 to n - 1 (the first has nothing before it to exceed).
    const quint64 row = (quint64(1) << (8 * n)) - 1;
    const quint64 afterFirst = row & ~quint64(0xFF);
    if (word & row & kHigh)
        return false;
    // Byte i of (word | kHigh) - (word << 8) - kLow keeps its high bit when byte i exceeds byte i - 1; the high
    // bits set in advance keep each byte's difference from borrowing from the next.
    const quint64 rises = ((word | kHigh) - (word << 8) - kLow) & kHigh;
    if ((rises & afterFirst) != (kHigh & afterFirst))
        return false;
#if defined(__SSE2__)
    // Eight bytes widened to eight ints by two unpacks each half: a loop of shifts and stores was a third of the
    // cost of a common letter's list.
    const __m128i zero = _mm_setzero_si128();
    const __m128i shorts = _mm_unpacklo_epi8(_mm_cvtsi64_si128(qint64(word)), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(shorts, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(shorts, zero));
#else
    for (int i = 0; i < 8; ++i)
        out[i] = int((word >> (8 * i)) & 0xFF);
#endif
    return true;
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
template <bool checked> inline quint64 PostingListReader::varint()
{
    if (checked && m_p == m_end && !refill())
        cutOff();
    if (*m_p < 0x80)
        return *m_p++;
    return longVarint<checked>();
}

template <bool checked> quint64 PostingListReader::longVarint()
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
    // Most rows of a common letter's list: a gap, a count of phones and a count of positions of a byte each, then a
    // few positions of a byte each, read from two words. Anything else, damage included, is read the careful way.
    if (m_end - m_p >= 16) {
        const quint64 head = qFromLittleEndian<quint64>(m_p);
        const quint64 delta = head & 0xFF;
        const quint64 n = (head >> 16) & 0xFF;
        if (!(head & 0x808080) && (delta > 0 || m_first) && n - 1 < 7 && quint64(m_rank) + delta <= kMaxRank
            && shortPositions(m_p + 3, int(n), m_starts.data())) {
            m_rank += qint64(delta);
            m_first = false;
            m_phones = qint64((head >> 8) & 0xFF);
            m_startCount = n;
            m_p += 3 + n;
            return true;
        }
    }
    return nextCarefully();
}

bool PostingListReader::nextCarefully()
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

void PostingListReader::skipTowards(qint64 rank)
{
    const auto after = std::partition_point(
        m_restarts.begin(), m_restarts.end(), [rank](const ListRestart& r) { return r.rankBefore < rank; });
    if (!m_first || after == m_restarts.begin())
        return;
    const ListRestart& at = *(after - 1);
    if (m_stream.read) {
        m_read = at.offset;
        m_unread = quint64(m_stream.size - at.offset);
        m_end = m_p; // the buffer holds nothing of the new place yet
    } else {
        m_p = reinterpret_cast<const unsigned char*>(m_list.constData()) + at.offset;
    }
    m_rank = at.rankBefore;
    m_first = false;
}

bool PostingListReader::seekFurther(qint64 rank)
{
    while (m_first || m_rank < rank) {
        if (!next())
            return false;
    }
    return true;
}

void PostingListWriter::append(const Posting& posting, const std::vector<int>& positions)
{
    const qint64 lastRestart = restarts.empty() ? 0 : restarts.back().offset;
    if (postings.size() - lastRestart >= kRestartBytes)
        restarts.push_back({lastRank, postings.size()});
    appendPositions(postings, lastRank, posting, positions);
    lastRank = posting.rank;
}

QByteArray encodeRestarts(const std::vector<ListRestart>& restarts)
{
    QByteArray stored;
    ListRestart before;
    for (const ListRestart& r : restarts) {
        appendVarint(stored, quint64(r.rankBefore - before.rankBefore));
        appendVarint(stored, quint64(r.offset - before.offset));
        before = r;
    }
    return stored;
}

std::vector<ListRestart> decodeRestarts(const QByteArray& stored, qsizetype listBytes)
{
    const auto wrong = [] { damaged(QStringLiteral("неверные точки входа в список строк")); };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(stored.constData());
    const unsigned char* const end = p + stored.size();
    const auto number = [&] {
        quint64 v = 0;
        for (int shift = 0; p != end && shift < 63; shift += 7) {
            const unsigned char b = *p++;
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        wrong();
        return v;
    };
    std::vector<ListRestart> restarts;
    ListRestart at;
    while (p != end) {
        const quint64 rankStep = number();
        const quint64 offsetStep = number();
        // Each restart stands at a row of its own past the start: ranks and offsets both rise, and a row follows.
        if (offsetStep == 0 || (!restarts.empty() && rankStep == 0) || rankStep >= kMaxRank - quint64(at.rankBefore)
            || offsetStep >= quint64(listBytes - at.offset))
            wrong();
        at.rankBefore += qint64(rankStep);
        at.offset += qint64(offsetStep);
        restarts.push_back(at);
    }
    return restarts;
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
            return PostingList {};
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

// Where the rows of one run come from: a letter's or a pair's list as stored, or the rows of a longer run
// gathered from its trigrams and written out as a list of their own. Either is walked by a reader, and a second
// reader over the same rows can be had for the other half of the table.
struct RunRows {
    QString gram; // of a list as stored
    std::optional<QByteArray> gathered; // of a longer run

    PostingListReader open(const PostingSource& source) const
    {
        if (gathered)
            return PostingListReader(*gathered);
        std::optional<PostingListReader> list = source(gram, false);
        if (!list)
            throw Error(QStringLiteral("Поисковые структуры изменились во время поиска"));
        return std::move(*list);
    }
};

QByteArray encodePostingList(const PostingList& rows)
{
    QByteArray list;
    qint64 previous = 0;
    std::vector<int> starts;
    for (size_t i = 0; i < rows.size(); ++i) {
        starts.assign(rows.beginStarts(i), rows.endStarts(i));
        appendPositions(list, previous, Posting {rows.ranks[i], rows.phones[i]}, starts);
        previous = rows.ranks[i];
    }
    return list;
}

// The lengths of the names read forward by rank, a piece at a time.
class NameLengths {
public:
    static constexpr int kLongest = 255; // stored for that many letters or more

    explicit NameLengths(ListStream stream) : m_stream(std::move(stream)) { }

    int at(qint64 rank)
    {
        if (rank < m_start || rank >= m_start + m_buffer.size()) {
            if (rank < 0 || rank >= m_stream.size)
                damaged(QStringLiteral("длины имён не доходят до строки списка"));
            m_buffer.resize(std::min<qsizetype>(kRestartBytes, m_stream.size - rank));
            m_stream.read(rank, m_buffer.data(), m_buffer.size());
            m_start = rank;
        }
        return static_cast<unsigned char>(m_buffer[rank - m_start]);
    }

private:
    ListStream m_stream;
    QByteArray m_buffer;
    qint64 m_start = 0;
};

// The rows that every run's list holds and that hold the runs as the pattern orders them, over a stretch of
// ranks. Each stretch has cursors of its own, so that two stretches can be walked at once.
class OrderedWalk {
public:
    // lengths: of the names, when letters must follow the last run (skipAfter of them at least).
    OrderedWalk(std::vector<PostingListReader> cursors, const std::vector<PatternRun>& runs,
        const std::vector<size_t>& perRun, bool inOrder, std::optional<NameLengths> lengths = std::nullopt,
        int skipAfter = 0)
        : m_cursors(std::move(cursors)), m_inOrder(inOrder), m_lengths(std::move(lengths)), m_skipAfter(skipAfter)
    {
        if (!inOrder)
            return;
        // One letter several times with nothing but % around (.а.а.а): a name holds it in order as often as it
        // holds it at all, so counting the positions settles each row.
        m_oneLetterRepeated = !m_lengths && m_cursors.size() == 1
            && std::all_of(runs.begin(), runs.end(),
                [](const PatternRun& r) { return r.anyBefore && r.skipBefore == 0 && r.letters.size() == 1; });
        m_runs = runs.size();
        for (size_t i = 0; i < runs.size(); ++i)
            m_steps.push_back({perRun[i], runs[i].skipBefore, runs[i].letters.size(), runs[i].anyBefore, 0});
        for (size_t i = 0; i < m_steps.size();) {
            size_t j = i + 1;
            while (j < m_steps.size() && !m_steps[j].anyBefore)
                ++j;
            m_steps[i].blockEnd = j;
            i = j;
        }
    }

    std::vector<PostingListReader>& cursors() { return m_cursors; }

    // The rows of ranks from `from` on and below `to`, each added to set when there is one.
    NameMatch run(qint64 from, qint64 to, size_t keep, size_t expected = 0, RankSet* set = nullptr)
    {
        NameMatch match;
        match.ranks.reserve(std::min(expected, keep));
        if (from > 0) {
            for (PostingListReader& c : m_cursors)
                c.skipTowards(from);
        }
        // The rows every list holds, found by letting each list catch up with the furthest rank seen.
        qint64 target = from;
        while (m_cursors.front().seek(target)) {
            target = m_cursors.front().rank();
            if (target >= to)
                break;
            bool everyList = true;
            for (size_t k = 1; k < m_cursors.size() && everyList; ++k) {
                if (!m_cursors[k].seek(target))
                    return match;
                if (m_cursors[k].rank() != target) {
                    target = m_cursors[k].rank();
                    everyList = false;
                }
            }
            if (!everyList)
                continue;
            if (holds(target)) {
                ++match.rows;
                match.phones += m_cursors.front().phones();
                if (set)
                    set->add(target);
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

    // A name of 255 letters or more whose end decides the row: its length is not stored.
    bool undecided() const { return m_undecided; }

private:
    bool holds(qint64 rank)
    {
        if (!m_inOrder)
            return true;
        if (m_oneLetterRepeated)
            return size_t(m_cursors.front().endStarts() - m_cursors.front().beginStarts()) >= m_runs;
        const qint64 end = blocksEnd();
        if (end < 0 || !m_lengths)
            return end >= 0;
        const int length = m_lengths->at(rank);
        if (length == NameLengths::kLongest && end + m_skipAfter > NameLengths::kLongest) {
            m_undecided = true;
            return true;
        }
        return end + m_skipAfter <= length;
    }

    // Runs joined by _ alone stand at fixed distances: they are found together, as a block, at its earliest start
    // after the block before; the first block of a pattern without a leading % at its very start. Where the last
    // block ends, or -1 when the name does not hold them in order.
    qint64 blocksEnd() const
    {
        qint64 from = 0;
        for (size_t i = 0; i < m_steps.size();) {
            const Step& head = m_steps[i];
            const PostingListReader& cursor = m_cursors[head.cursor];
            const qint64 least = from + head.skip;
            const int* s = cursor.beginStarts();
            const int* const end = cursor.endStarts();
            // A name holds a run a few times at most: a scan beats a binary search.
            while (s != end && *s < least)
                ++s;
            bool found = false;
            for (; s != end; ++s) {
                if (!head.anyBefore && *s != least)
                    return -1;
                qint64 at = *s + head.length;
                bool whole = true;
                for (size_t k = i + 1; k < head.blockEnd && whole; ++k) {
                    at += m_steps[k].skip;
                    const PostingListReader& next = m_cursors[m_steps[k].cursor];
                    whole = std::binary_search(next.beginStarts(), next.endStarts(), at);
                    at += m_steps[k].length;
                }
                if (whole) {
                    from = at;
                    found = true;
                    break;
                }
            }
            if (!found)
                return -1;
            i = head.blockEnd;
        }
        return from;
    }

    // Each run with the cursor of its list and the end of the block it starts (runs joined by _ alone).
    struct Step {
        size_t cursor;
        qint64 skip;
        qint64 length;
        bool anyBefore;
        size_t blockEnd;
    };
    std::vector<PostingListReader> m_cursors;
    bool m_inOrder;
    std::optional<NameLengths> m_lengths;
    qint64 m_skipAfter;
    bool m_undecided = false;
    bool m_oneLetterRepeated = false;
    size_t m_runs = 0;
    std::vector<Step> m_steps;
};

// Below this many bytes of lists, a second thread costs more to start than it saves.
constexpr qsizetype kBytesWorthTwoWalks = 256 * 1024;

// Where to cut the table in two for two walks: the middle restart of the longest list; nothing when the lists are
// too short to be worth it or the longest carries no restarts.
std::optional<qint64> middleRank(const std::vector<PostingListReader>& cursors)
{
    const PostingListReader* longest = nullptr;
    qsizetype bytes = 0;
    for (const PostingListReader& r : cursors) {
        bytes += r.bytes();
        if (!longest || r.bytes() > longest->bytes())
            longest = &r;
    }
    if (!longest || bytes < kBytesWorthTwoWalks || longest->restarts().empty())
        return std::nullopt;
    return longest->restarts()[longest->restarts().size() / 2].rankBefore + 1;
}

} // namespace

void appendPositions(QByteArray& list, qint64 previousRank, const Posting& posting, const std::vector<int>& positions)
{
    appendVarint(list, quint64(posting.rank - previousRank));
    appendVarint(list, quint64(posting.phones));
    appendVarint(list, quint64(positions.size()));
    for (int position : positions)
        appendVarint(list, quint64(position));
}

namespace {

// Runs of three letters or more narrow the rows down enough; the lists of shorter runs (a letter or a pair is held
// by a large share of all names) are read only when there is nothing longer.
bool hasLongRun(const NamePattern& parsed)
{
    return std::any_of(
        parsed.runs.begin(), parsed.runs.end(), [](const PatternRun& r) { return r.letters.size() >= 3; });
}

bool everyRunRead(const NamePattern& parsed)
{
    return !hasLongRun(parsed) || std::all_of(parsed.runs.begin(), parsed.runs.end(), [](const PatternRun& r) {
        return r.letters.size() >= 3;
    });
}

} // namespace

bool listsSettle(const NamePattern& parsed)
{
    return !parsed.runs.empty() && everyRunRead(parsed) && (parsed.openEnd() || parsed.anyAfter);
}

std::optional<NameMatch> matchNames(const QString& pattern, const PostingSource& source, size_t keepRanks,
    const LengthSource& lengths, qint64 rankSetOf)
{
    const NamePattern parsed = parseNamePattern(pattern);
    const std::vector<PatternRun>& runs = parsed.runs;
    if (runs.empty())
        return std::nullopt;

    // Runs of three letters or more narrow the rows down enough; the lists of shorter runs (a letter or a pair
    // is held by a large share of all names) are read only when there is nothing longer. Exact when every run
    // was read and the pattern is open at its end: the positions then settle order, gaps and anchoring.
    // Otherwise the index narrows the rows down and each is checked.
    const bool longRun = hasLongRun(parsed);
    std::vector<PostingListReader> cursors;
    std::vector<RunRows> origins; // of each cursor
    std::map<QList<uint>, size_t> cursorOf; // a run that comes again (.а.а.а) is read once
    std::vector<size_t> perRun; // the cursor of each run read, in the order of the pattern
    size_t smallestRows = std::numeric_limits<size_t>::max(); // the rows found are at most those of any list
    // The positions tell where each run starts, not how long the name is: a pattern must end in % alone, or in
    // _ and then %, when the lengths of the names tell whether that many letters follow.
    const bool lettersAfter = parsed.anyAfter && parsed.skipAfter > 0;
    const bool allRead = everyRunRead(parsed);
    // The lengths are opened only when they can make the match exact.
    std::optional<ListStream> lengthStream = allRead && lettersAfter && lengths ? lengths() : std::nullopt;
    const bool withLengths = lengthStream.has_value();
    const bool exact = allRead && (parsed.openEnd() || withLengths);
    for (const PatternRun& run : runs) {
        if (longRun && run.letters.size() < 3)
            continue;
        const auto [known, fresh] = cursorOf.try_emplace(run.letters, cursors.size());
        if (fresh) {
            if (run.letters.size() >= 3) {
                origins.push_back({QString(), encodePostingList(runRows(run.letters, source))});
                cursors.push_back(origins.back().open(source));
            } else {
                const QString gram
                    = QString::fromUcs4(reinterpret_cast<const char32_t*>(run.letters.constData()), run.letters.size());
                std::optional<PostingListReader> list = source(gram, false);
                if (!list) {
                    NameMatch none;
                    none.exact = true;
                    if (rankSetOf > 0)
                        none.rankSet = std::make_shared<RankSet>(rankSetOf, false);
                    return none;
                }
                cursors.push_back(std::move(*list));
                origins.push_back({gram, std::nullopt});
            }
            // A row of a list takes four bytes at least.
            smallestRows = std::min(smallestRows, size_t(cursors.back().bytes() / 4));
        }
        perRun.push_back(known->second);
    }

    const size_t keep = exact ? keepRanks : std::numeric_limits<size_t>::max();
    // One run anywhere in the name: its list is the answer, however short the run. Otherwise the runs are
    // checked in order.
    const bool inOrder
        = exact && !(runs.size() == 1 && runs.front().anyBefore && runs.front().skipBefore == 0 && !withLengths);
    const auto lengthsOf = [&](std::optional<ListStream> stream) -> std::optional<NameLengths> {
        if (!exact || !stream)
            return std::nullopt;
        return NameLengths(std::move(*stream));
    };
    const std::optional<qint64> middle = middleRank(cursors);
    std::vector<PostingListReader> upperCursors;
    if (middle) {
        for (const RunRows& origin : origins)
            upperCursors.push_back(origin.open(source));
    }
    OrderedWalk lower(std::move(cursors), runs, perRun, inOrder, lengthsOf(std::move(lengthStream)), parsed.skipAfter);
    NameMatch match;
    bool undecided = false;
    const auto setOf = [rankSetOf] { return rankSetOf > 0 ? std::make_shared<RankSet>(rankSetOf, false) : nullptr; };
    std::shared_ptr<RankSet> set = setOf();
    if (!middle) {
        match = lower.run(0, std::numeric_limits<qint64>::max(), keep, smallestRows, set.get());
        undecided = lower.undecided();
    } else {
        // The lists of common letters are megabytes each: the upper half of the table is walked on a second
        // thread, with readers of its own.
        OrderedWalk upper(std::move(upperCursors), runs, perRun, inOrder,
            lengthsOf(withLengths ? lengths() : std::nullopt), parsed.skipAfter);
        NameMatch upperMatch;
        std::exception_ptr upperFailed;
        // Each half its own set: a word of bits may hold ranks of both.
        const std::shared_ptr<RankSet> upperSet = setOf();
        {
            std::jthread second([&] {
                try {
                    upperMatch = upper.run(*middle, std::numeric_limits<qint64>::max(), keep, 0, upperSet.get());
                } catch (...) {
                    upperFailed = std::current_exception();
                }
            });
            match = lower.run(0, *middle, keep, 0, set.get());
        }
        if (upperFailed)
            std::rethrow_exception(upperFailed);
        if (set)
            set->addAll(*upperSet);
        undecided = lower.undecided() || upper.undecided();
        match.walks = 2;
        match.rows += upperMatch.rows;
        match.phones += upperMatch.phones;
        // Each half kept its ranks while it found no more rows than wanted, and so did both when together they did.
        if (size_t(match.rows) <= keep) {
            match.ranks.insert(match.ranks.end(), upperMatch.ranks.begin(), upperMatch.ranks.end());
        } else {
            match.ranks = {};
            match.ranksKept = false;
        }
    }
    // A name too long for its stored length: the rows are found again as candidates, each checked.
    if (undecided)
        return matchNames(pattern, source, keepRanks, {});
    match.exact = exact;
    // Candidates are a superset: only the rows of a match the lists settle make a set of it.
    if (exact)
        match.rankSet = std::move(set);
    return match;
}

} // namespace dirdesk
