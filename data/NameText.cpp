#include "data/NameText.h"

#include "data/Error.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace dirdesk {

namespace {

[[noreturn]] Q_DECL_COLD_FUNCTION void damaged()
{
    throw Error(u"Поисковые структуры повреждены: текст имён оборван"_s);
}

// Letters of names beyond ASCII and Cyrillic that are common enough to get a byte of their own, from 0xE0 on.
constexpr char32_t kMoreLetters[] = {U'\u00A0', U'\u00AB', U'\u00BB', U'\u00B0', U'\u2013', U'\u2014', U'\u2018',
    U'\u2019', U'\u201C', U'\u201D', U'\u201E', U'\u2026', U'\u2116', U'\u0491', U'\u00B7'};

// What a pass reads from the stream at a time, and what stays readable past the last byte read, so that the
// letters of a name are compared 64 at once without looking for the end of the buffer.
constexpr qsizetype kPiece = 64 * 1024;
constexpr qsizetype kPad = 64;
// The shared count, 64 letters, the end and a varint of phones: a name is read the quick way while this many bytes
// are in the buffer.
constexpr qsizetype kQuick = 80;
// The distinct letters of a pattern whose places in a name are kept as masks; a pattern of more is checked letter
// by letter.
constexpr size_t kMostMasked = 32;
constexpr quint64 kMostPhones = quint64(1) << 31;
// Below this many bytes of text, a second thread costs more to start than it saves.
constexpr qsizetype kBytesWorthTwoPasses = 256 * 1024;

void appendVarint(QByteArray& out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

bool isEnd(unsigned char b)
{
    return b < kNameTextFirstLetter;
}

// The phones held by the end of a name at p, and the first byte after them; throws when they run past end.
const unsigned char* readPhones(const unsigned char* p, const unsigned char* end, qint64& phones)
{
    if (*p != kNameTextMorePhones) {
        phones = *p;
        return p + 1;
    }
    ++p;
    quint64 v = 0;
    for (int shift = 0; shift < 63; shift += 7) {
        if (p == end)
            damaged();
        const unsigned char b = *p++;
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            // As many phones as a row of a table can count; far more can only be damage, and would overflow a sum.
            if (v > kMostPhones)
                damaged();
            phones = qint64(v);
            return p;
        }
    }
    damaged();
}

// Bit i set where byte i of the 64 at p passes the test.
#if defined(__SSE2__)
template <typename Test> quint64 bitsOf(const __m128i (&v)[4], Test test)
{
    return quint64(quint16(_mm_movemask_epi8(test(v[0])))) | quint64(quint16(_mm_movemask_epi8(test(v[1])))) << 16
        | quint64(quint16(_mm_movemask_epi8(test(v[2])))) << 32 | quint64(quint16(_mm_movemask_epi8(test(v[3])))) << 48;
}
#endif

// A pass over the ranks of the text from one rank to another, reading the stream a piece at a time. It keeps the
// name it stands on (the next one shares its start) and, for the first 64 letters, where each distinct letter of
// the pattern stands in it.
class TextPass {
public:
    TextPass(const NameTextPattern& pattern, StoredNameText text, const RankSet* only, RankSet* found)
        : m_pattern(pattern),
          m_only(only),
          m_found(found),
          m_bytes(pattern.distinctBytes()),
          m_masked(m_bytes.size() <= kMostMasked),
          m_text(std::move(text)),
          m_buffer(size_t(kPiece + kPad)),
          m_name(256 + 2 * kPad)
    {
        m_p = m_end = m_buffer.data();
    }

    // Adds the names of ranks from `from` on and below `to` that match; ranges come in ascending order.
    void run(qint64 from, qint64 to, size_t keep, NameMatch& match)
    {
        moveTowards(from);
        for (;;) {
            if (!quickRun(from, to, keep, match))
                return;
            if (!fill())
                break;
        }
        // The last bytes of the text: each name is looked for within them.
        while (m_rank < to && m_p < m_end) {
            const int shared = sharedLetters();
            const unsigned char* end = std::find_if(m_p, m_end, isEnd);
            if (end == m_end)
                damaged();
            const int length = takeSuffix(shared, int(end - m_p));
            std::fill(m_name.begin() + length, m_name.begin() + length + kPad, 0);
            masksFromName(length);
            qint64 phones = 0;
            const unsigned char* next = readPhones(end, m_end, phones);
            if (wanted(from))
                add(m_rank, m_pattern.matches(m_name.data(), length), phones, keep, match);
            m_p = next;
            ++m_rank;
        }
    }

private:
    // The letters the name at m_p shares with the name before it; throws when it claims more than that name had.
    int sharedLetters()
    {
        const int shared = *m_p++;
        if (shared > m_length)
            damaged();
        return shared;
    }

    // The rest of the name, suffix letters from m_p on, after the shared ones in the name kept; its length.
    int takeSuffix(int shared, int suffix)
    {
        const size_t length = size_t(shared) + size_t(suffix);
        if (m_name.size() < length + 2 * kPad)
            m_name.resize(length + 2 * kPad);
        std::memcpy(m_name.data() + shared, m_p, size_t(suffix));
        m_length = int(length);
        return int(length);
    }

    // Where the pattern's letters stand in the first 64 letters of the name kept.
    void masksFromName(int length)
    {
        if (!m_masked)
            return;
        const int n = std::min(length, 64);
        for (size_t k = 0; k < m_bytes.size(); ++k) {
            quint64 bits = 0;
            for (int i = 0; i < n; ++i)
                bits |= quint64(m_name[size_t(i)] == m_bytes[k]) << i;
            m_masks[k] = bits;
        }
    }

    // Reads names while the buffer holds enough of the text; false once `to` is reached.
    bool quickRun(qint64 from, qint64 to, size_t keep, NameMatch& match)
    {
        const size_t masked = m_masked ? m_bytes.size() : 0;
#if defined(__SSE2__)
        __m128i letters[kMostMasked];
        for (size_t k = 0; k < masked; ++k)
            letters[k] = _mm_set1_epi8(char(m_bytes[k]));
#endif
        while (m_end - m_p >= kQuick) {
            if (m_rank >= to)
                return false;
            const unsigned char* const record = m_p;
            const int shared = sharedLetters();
            int suffix = -1;
#if defined(__SSE2__)
            // Most names share their start with the name before and end within the next 16 letters: their places
            // are found with one comparison per letter of the pattern.
            const __m128i lastEnd = _mm_set1_epi8(char(kNameTextFirstLetter - 1));
            const auto endsIn = [&](__m128i x) { return _mm_cmpeq_epi8(_mm_min_epu8(x, lastEnd), x); };
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
            const unsigned ends0 = unsigned(_mm_movemask_epi8(endsIn(v0)));
            if (ends0 != 0 && shared < 48) {
                suffix = __builtin_ctz(ends0);
                const quint64 kept = (quint64(1) << shared) - 1;
                const unsigned inSuffix = (1u << suffix) - 1;
                for (size_t k = 0; k < masked; ++k) {
                    const unsigned at = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, letters[k])));
                    m_masks[k] = (m_masks[k] & kept) | quint64(at & inSuffix) << shared;
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m_name.data() + shared), v0);
                m_length = shared + suffix;
            } else if (shared < 64) {
                const __m128i v[4] = {v0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p + 16)),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p + 32)),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p + 48))};
                const quint64 ends = bitsOf(v, endsIn);
                if (ends != 0) {
                    suffix = __builtin_ctzll(ends);
                    const quint64 kept = (quint64(1) << shared) - 1;
                    const quint64 inSuffix = (quint64(1) << suffix) - 1;
                    for (size_t k = 0; k < masked; ++k) {
                        const quint64 at = bitsOf(v, [&](__m128i x) { return _mm_cmpeq_epi8(x, letters[k]); });
                        m_masks[k] = (m_masks[k] & kept) | (at & inSuffix) << shared;
                    }
                    for (int i = 0; i < 4; ++i)
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(m_name.data() + shared + 16 * i), v[i]);
                    m_length = shared + suffix;
                }
            }
#endif
            if (suffix < 0) {
                // A name of 64 letters or more: its end may lie beyond the buffer.
                const unsigned char* end = std::find_if(m_p, m_end, isEnd);
                if (m_end - end < kQuick - 64) {
                    m_p = record;
                    return true;
                }
                suffix = int(end - m_p);
                takeSuffix(shared, suffix);
                masksFromName(m_length);
            }
            const unsigned char* end = m_p + suffix;
            qint64 phones = 0;
            const unsigned char* next = readPhones(end, m_end, phones);
            if (wanted(from)) {
                const bool matched = m_masked && m_length < 64 ? m_pattern.matchesMasks(m_masks, m_length)
                                                               : m_pattern.matches(m_name.data(), m_length);
                add(m_rank, matched, phones, keep, match);
            }
            m_p = next;
            ++m_rank;
        }
        return m_rank < to;
    }

    bool wanted(qint64 from) const
    {
        return m_rank >= from && (!m_only || (m_rank <= m_only->rows() && m_only->has(m_rank)));
    }

    void add(qint64 rank, bool matched, qint64 phones, size_t keep, NameMatch& match)
    {
        if (!matched)
            return;
        ++match.rows;
        match.phones += phones;
        // With a set, the ranks are taken from it at the end: a match of millions of rows would otherwise grow a
        // list up to keep and then drop it.
        if (m_found) {
            m_found->add(rank);
            return;
        }
        if (!match.ranksKept)
            return;
        if (match.ranks.size() < keep) {
            match.ranks.push_back(rank);
        } else {
            match.ranks = {};
            match.ranksKept = false;
        }
    }

    // Before a range: to the last restart before its first rank, unless the pass already stands nearer.
    void moveTowards(qint64 from)
    {
        const std::vector<ListRestart>& restarts = m_text.restarts;
        const auto after = std::partition_point(
            restarts.begin(), restarts.end(), [from](const ListRestart& r) { return r.rankBefore < from; });
        const qint64 rank = after == restarts.begin() ? 1 : (after - 1)->rankBefore + 1;
        const qsizetype offset = after == restarts.begin() ? 0 : (after - 1)->offset;
        if (m_started && m_rank <= from && m_rank >= rank)
            return;
        m_started = true;
        m_rank = rank;
        m_read = offset;
        m_length = 0; // a restart's name shares nothing
        m_p = m_end = m_buffer.data();
    }

    // Keeps the bytes not yet read and reads the next piece after them; false at the end of the text.
    bool fill()
    {
        if (m_read >= m_text.stream.size)
            return false;
        const qsizetype rest = m_end - m_p;
        const qsizetype n = std::min(kPiece, m_text.stream.size - m_read);
        std::memmove(m_buffer.data(), m_p, size_t(rest));
        if (m_buffer.size() < size_t(rest + n + kPad))
            m_buffer.resize(size_t(rest + n + kPad));
        unsigned char* data = m_buffer.data();
        m_text.stream.read(m_read, reinterpret_cast<char*>(data + rest), n);
        m_read += n;
        std::fill(data + rest + n, data + rest + n + kPad, 0);
        m_p = data;
        m_end = data + rest + n;
        return true;
    }

    const NameTextPattern& m_pattern;
    const RankSet* m_only;
    RankSet* m_found;
    const std::vector<unsigned char>& m_bytes;
    const bool m_masked;
    StoredNameText m_text;
    std::vector<unsigned char> m_buffer;
    const unsigned char* m_p;
    const unsigned char* m_end;
    qsizetype m_read = 0; // of the stream, the bytes read into the buffer so far
    qint64 m_rank = 1; // of the name at m_p
    bool m_started = false;
    std::vector<unsigned char> m_name; // the last name read, and room after it
    int m_length = 0; // its letters
    quint64 m_masks[kMostMasked] = {};
};

} // namespace

unsigned char nameTextByte(char32_t letter)
{
    if (letter >= 0x20 && letter <= 0x7F)
        return static_cast<unsigned char>(letter);
    if (letter >= 0x400 && letter < 0x460)
        return static_cast<unsigned char>(0x80 + (letter - 0x400));
    for (size_t i = 0; i < std::size(kMoreLetters); ++i) {
        if (kMoreLetters[i] == letter)
            return static_cast<unsigned char>(0xE0 + i);
    }
    return kNameTextOtherLetter;
}

void NameTextWriter::append(qint64 rank, const std::vector<char32_t>& letters, qint64 rowPhones)
{
    if (rank <= lastRank || rowPhones < 0)
        throw Error(u"Имена для поисковых структур идут не по порядку строк"_s);
    while (lastRank + 1 < rank)
        appendName(QByteArray(), 0);
    QByteArray bytes;
    bytes.reserve(qsizetype(letters.size()));
    for (char32_t letter : letters)
        bytes.append(char(nameTextByte(letter)));
    appendName(bytes, rowPhones);
    ++names;
    phones += rowPhones;
}

void NameTextWriter::appendName(const QByteArray& bytes, qint64 rowPhones)
{
    const qsizetype since = restarts.empty() ? 0 : restarts.back().offset;
    const bool restart = text.size() - since >= kRestartBytes;
    if (restart)
        restarts.push_back({lastRank, text.size()});
    qsizetype shared = 0;
    if (!restart && lastRank > 0) {
        const qsizetype most = std::min<qsizetype>({bytes.size(), m_previous.size(), 255});
        while (shared < most && bytes[shared] == m_previous[shared])
            ++shared;
    }
    text.append(char(shared));
    text.append(bytes.constData() + shared, bytes.size() - shared);
    if (rowPhones < kNameTextMorePhones) {
        text.append(char(rowPhones));
    } else {
        text.append(char(kNameTextMorePhones));
        appendVarint(text, quint64(rowPhones));
    }
    m_previous = bytes;
    ++lastRank;
}

std::optional<NameTextPattern> NameTextPattern::compile(const NamePattern& pattern)
{
    if (pattern.runs.empty())
        return std::nullopt;
    NameTextPattern compiled;
    int offset = 0;
    for (size_t i = 0; i < pattern.runs.size(); ++i) {
        const PatternRun& run = pattern.runs[i];
        if (i == 0 || run.anyBefore) {
            Block block;
            block.firstLetter = int(compiled.m_letterAt.size());
            block.skip = run.skipBefore;
            block.atStart = !run.anyBefore;
            compiled.m_blocks.push_back(block);
            offset = 0;
        } else {
            offset += run.skipBefore;
        }
        Block& block = compiled.m_blocks.back();
        for (uint letter : run.letters) {
            const unsigned char byte = nameTextByte(char32_t(letter));
            if (byte == kNameTextOtherLetter || byte < kNameTextFirstLetter)
                return std::nullopt;
            const auto known = std::find(compiled.m_bytes.begin(), compiled.m_bytes.end(), byte);
            const int distinct = int(known - compiled.m_bytes.begin());
            if (known == compiled.m_bytes.end())
                compiled.m_bytes.push_back(byte);
            compiled.m_letterAt.push_back({distinct, offset});
            ++block.letterCount;
            ++offset;
            ++compiled.m_letters;
        }
        block.length = offset;
    }
    compiled.m_blocks.back().atEnd = !pattern.anyAfter;
    compiled.m_skipAfter = pattern.skipAfter;
    compiled.m_anyAfter = pattern.anyAfter;
    return compiled;
}

// Each block at its earliest place at or after the end of the block before (plus its _): where the next one may
// start, or -1 when a block has no place. Places is asked whether the block can start at a place, and for the first
// such place from a place on.
template <typename Places>
inline bool placeBlocks(const auto& blocks, int length, int skipAfter, bool anyAfter, Places& places)
{
    int pos = 0;
    for (const auto& block : blocks) {
        const int lo = pos + block.skip;
        if (lo > length - block.length)
            return false;
        int start = lo;
        if (block.atEnd) {
            start = length - skipAfter - block.length;
            if (start < lo || (block.atStart && start != lo) || !places.fits(block, start))
                return false;
        } else if (block.atStart) {
            if (!places.fits(block, lo))
                return false;
        } else {
            start = places.first(block, lo, length - block.length);
            if (start < 0)
                return false;
        }
        pos = start + block.length;
    }
    return !anyAfter || pos + skipAfter <= length;
}

bool NameTextPattern::matches(const unsigned char* name, int length) const
{
    struct Bytes {
        const NameTextPattern& p;
        const unsigned char* name;
        bool fits(const Block& block, int start) const
        {
            const Letter* l = p.m_letterAt.data() + block.firstLetter;
            for (int i = 0; i < block.letterCount; ++i, ++l) {
                if (name[start + l->offset] != p.m_bytes[size_t(l->distinct)])
                    return false;
            }
            return true;
        }
        int first(const Block& block, int from, int last) const
        {
            for (int start = from; start <= last; ++start) {
                if (fits(block, start))
                    return start;
            }
            return -1;
        }
    } places {*this, name};
    return placeBlocks(m_blocks, length, m_skipAfter, m_anyAfter, places);
}

bool NameTextPattern::matchesMasks(const quint64* masks, int length) const
{
    struct Masks {
        const NameTextPattern& p;
        const quint64* masks;
        // Where the block could start: every letter of it in its place.
        quint64 starts(const Block& block) const
        {
            quint64 bits = ~quint64(0);
            const Letter* l = p.m_letterAt.data() + block.firstLetter;
            for (int i = 0; i < block.letterCount; ++i, ++l)
                bits &= masks[l->distinct] >> l->offset;
            return bits;
        }
        bool fits(const Block& block, int start) const { return (starts(block) >> start) & 1; }
        int first(const Block& block, int from, int) const
        {
            const quint64 allowed = starts(block) & (~quint64(0) << from);
            return allowed ? __builtin_ctzll(allowed) : -1;
        }
    } places {*this, masks};
    return placeBlocks(m_blocks, length, m_skipAfter, m_anyAfter, places);
}

NameMatch scanNameText(const NameTextPattern& pattern, const NameTextSource& source, const NameTextPass& pass)
{
    const auto open = [&source] {
        std::optional<StoredNameText> text = source();
        if (!text)
            throw Error(u"Поисковые структуры изменились во время поиска"_s);
        return std::move(*text);
    };
    const auto setOf
        = [&pass] { return pass.rankSetOf > 0 ? std::make_shared<RankSet>(pass.rankSetOf, false) : nullptr; };
    StoredNameText text = open();
    const std::vector<ListRestart>& restarts = text.restarts;
    const bool twoPasses = pass.ranges.empty() && text.stream.size >= kBytesWorthTwoPasses && !restarts.empty();
    const qint64 middle = twoPasses ? restarts[restarts.size() / 2].rankBefore + 1 : 0;
    constexpr qint64 kPastLast = std::numeric_limits<qint64>::max();
    NameMatch match;
    match.exact = true;
    match.byText = true;
    match.rankSet = setOf();
    TextPass lower(pattern, std::move(text), pass.only, match.rankSet.get());
    if (!pass.ranges.empty()) {
        for (const RankRange& r : pass.ranges)
            lower.run(r.begin, r.end, pass.keepRanks, match);
    } else if (!twoPasses) {
        lower.run(1, kPastLast, pass.keepRanks, match);
    } else {
        // Each half its own set: a word of bits may hold ranks of both.
        const std::shared_ptr<RankSet> upperSet = setOf();
        TextPass upper(pattern, open(), pass.only, upperSet.get());
        NameMatch upperMatch;
        std::exception_ptr upperFailed;
        {
            std::jthread second([&] {
                try {
                    upper.run(middle, kPastLast, pass.keepRanks, upperMatch);
                } catch (...) {
                    upperFailed = std::current_exception();
                }
            });
            lower.run(1, middle, pass.keepRanks, match);
        }
        if (upperFailed)
            std::rethrow_exception(upperFailed);
        if (match.rankSet)
            match.rankSet->addAll(*upperSet);
        match.walks = 2;
        match.rows += upperMatch.rows;
        match.phones += upperMatch.phones;
        if (match.ranksKept && upperMatch.ranksKept && size_t(match.rows) <= pass.keepRanks) {
            match.ranks.insert(match.ranks.end(), upperMatch.ranks.begin(), upperMatch.ranks.end());
        } else {
            match.ranks = {};
            match.ranksKept = false;
        }
    }
    if (match.rankSet) {
        match.ranksKept = size_t(match.rows) <= pass.keepRanks;
        if (match.ranksKept) {
            match.ranks.reserve(size_t(match.rows));
            match.rankSet->forEach([&](qint64 rank) { match.ranks.push_back(rank); });
        }
    }
    return match;
}

} // namespace dirdesk
