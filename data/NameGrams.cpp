#include "data/NameGrams.h"

#include "data/Error.h"

#include <QList>

#include <algorithm>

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

quint64 readVarint(const unsigned char*& p, const unsigned char* end)
{
    quint64 v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p == end)
            damaged(QStringLiteral("оборванный список строк"));
        const unsigned char b = *p++;
        // The tenth byte has room for one bit only.
        if (shift == 63 && b > 1)
            break;
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    damaged(QStringLiteral("неверное число в списке строк"));
}

// The next rank of a list: after the previous one (a list holds each row once, in rank order), within bounds.
qint64 nextRank(const unsigned char*& p, const unsigned char* end, qint64 previous, bool first)
{
    const quint64 delta = readVarint(p, end);
    if ((!first && delta == 0) || delta > kMaxRank - quint64(previous))
        damaged(QStringLiteral("номера строк в списке не по порядку или вне допустимых пределов"));
    return previous + qint64(delta);
}

qint64 readPhones(const unsigned char*& p, const unsigned char* end)
{
    const quint64 phones = readVarint(p, end);
    if (phones > kMaxPhones)
        damaged(QStringLiteral("неверное число телефонов в списке строк"));
    return qint64(phones);
}

// The rows holding a run of letters and where in each name the run starts, held flat: the starts of row i are
// starts[offsets[i]] up to starts[offsets[i + 1]]. Hundreds of thousands of rows cost a few arrays, not as many
// small allocations.
struct RunList {
    std::vector<qint64> ranks;
    std::vector<qint64> phones;
    std::vector<quint32> offsets{0};
    std::vector<int> starts;

    size_t size() const { return ranks.size(); }
    const int* beginStarts(size_t i) const { return starts.data() + offsets[i]; }
    const int* endStarts(size_t i) const { return starts.data() + offsets[i + 1]; }
    void closeRow() { offsets.push_back(quint32(starts.size())); }
};

RunList decodePositions(const QByteArray& list)
{
    RunList rows;
    const auto* p = reinterpret_cast<const unsigned char*>(list.constData());
    const auto* end = p + list.size();
    rows.ranks.reserve(size_t(list.size() / 4));
    rows.phones.reserve(size_t(list.size() / 4));
    rows.offsets.reserve(size_t(list.size() / 4) + 1);
    rows.starts.reserve(size_t(list.size() / 4));
    qint64 rank = 0;
    while (p < end) {
        rank = nextRank(p, end, rank, rows.ranks.empty());
        rows.ranks.push_back(rank);
        rows.phones.push_back(readPhones(p, end));
        const quint64 n = readVarint(p, end);
        if (n == 0 || n > quint64(end - p))
            damaged(QStringLiteral("неверный список позиций"));
        // Ascending, as the searches over them assume.
        quint64 previous = 0;
        for (quint64 i = 0; i < n; ++i) {
            const quint64 position = readVarint(p, end);
            if (position > kMaxPosition || (i > 0 && position <= previous))
                damaged(QStringLiteral("неверный список позиций"));
            rows.starts.push_back(int(position));
            previous = position;
        }
        rows.closeRow();
    }
    return rows;
}

// The rows whose name holds a run of three or more letters, with the positions where it starts.
RunList runRows(const QList<uint>& run, const PostingSource& source)
{
    RunList result;
    for (qsizetype j = 0; j + 3 <= run.size(); ++j) {
        const char32_t gram[] = {char32_t(run[j]), char32_t(run[j + 1]), char32_t(run[j + 2])};
        const std::optional<QByteArray> list = source(QString::fromUcs4(gram, 3), true);
        if (!list)
            return RunList{};
        RunList rows = decodePositions(*list);
        if (j == 0) {
            result = std::move(rows);
            continue;
        }
        RunList kept;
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

struct Segment {
    QList<uint> letters; // no wildcard inside
};

} // namespace

void appendPosting(QByteArray& list, qint64 previousRank, const Posting& posting)
{
    appendVarint(list, quint64(posting.rank - previousRank));
    appendVarint(list, quint64(posting.phones));
}

void appendPositions(QByteArray& list, qint64 previousRank, const Posting& posting, const std::vector<int>& positions)
{
    appendPosting(list, previousRank, posting);
    appendVarint(list, quint64(positions.size()));
    for (int position : positions)
        appendVarint(list, quint64(position));
}

std::vector<Posting> decodePostings(const QByteArray& list)
{
    std::vector<Posting> postings;
    postings.reserve(size_t(list.size() / 2));
    const auto* p = reinterpret_cast<const unsigned char*>(list.constData());
    const auto* end = p + list.size();
    qint64 rank = 0;
    while (p < end) {
        rank = nextRank(p, end, rank, postings.empty());
        postings.push_back(Posting{rank, readPhones(p, end)});
    }
    return postings;
}

std::vector<QString> namePieces(const QString& lowered)
{
    const QList<uint> ucs4 = lowered.toUcs4();
    std::vector<QString> pieces;
    for (qsizetype i = 0; i < ucs4.size(); ++i) {
        const char32_t one[] = {char32_t(ucs4[i])};
        pieces.push_back(QString::fromUcs4(one, 1));
        if (i + 1 < ucs4.size()) {
            const char32_t two[] = {char32_t(ucs4[i]), char32_t(ucs4[i + 1])};
            pieces.push_back(QString::fromUcs4(two, 2));
        }
    }
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    return pieces;
}

std::optional<NameMatch> matchNames(const QString& pattern, const PostingSource& source)
{
    // The pattern as runs of letters between wildcards.
    const QList<uint> letters = pattern.toUcs4();
    const bool anchored = !letters.isEmpty() && letters.first() != u'%';
    bool underscore = false;
    std::vector<Segment> runs;
    Segment current;
    for (uint c : letters) {
        if (c == u'%' || c == u'_') {
            underscore = underscore || c == u'_';
            if (!current.letters.isEmpty())
                runs.push_back(current);
            current.letters.clear();
        } else {
            current.letters << c;
        }
    }
    if (!current.letters.isEmpty())
        runs.push_back(current);
    if (runs.empty())
        return std::nullopt;

    // Exact when every run has three letters or more and runs are separated by % only: the positions then
    // settle order and anchoring. Otherwise the index narrows the rows down and each is checked.
    bool exact = !underscore;
    std::vector<RunList> perRun;
    std::vector<std::vector<Posting>> pieceRuns;
    // Runs of three letters or more narrow the rows down enough; the lists of shorter runs (a letter or a pair
    // is held by a large share of all names) are read only when there is nothing longer.
    const bool longRun = std::any_of(runs.begin(), runs.end(), [](const Segment& r) { return r.letters.size() >= 3; });
    for (const Segment& run : runs) {
        if (run.letters.size() >= 3) {
            perRun.push_back(runRows(run.letters, source));
        } else {
            exact = false;
            if (longRun)
                continue;
            const std::optional<QByteArray> list =
                source(QString::fromUcs4(reinterpret_cast<const char32_t*>(run.letters.constData()), run.letters.size()), false);
            pieceRuns.push_back(list ? decodePostings(*list) : std::vector<Posting>{});
        }
    }

    // Rows present in every run's list.
    auto postingsOf = [](const RunList& list) {
        std::vector<Posting> out;
        out.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back(Posting{list.ranks[i], list.phones[i]});
        return out;
    };
    std::vector<Posting> rows;
    if (!perRun.empty()) {
        rows = postingsOf(perRun.front());
    } else {
        rows = std::move(pieceRuns.front());
        pieceRuns.erase(pieceRuns.begin());
    }
    auto byRank = [](const Posting& x, const Posting& y) { return x.rank < y.rank; };
    for (size_t i = 1; i < perRun.size(); ++i) {
        const std::vector<Posting> other = postingsOf(perRun[i]);
        std::vector<Posting> both;
        std::set_intersection(rows.begin(), rows.end(), other.begin(), other.end(), std::back_inserter(both), byRank);
        rows = std::move(both);
    }
    for (const std::vector<Posting>& other : pieceRuns) {
        std::vector<Posting> both;
        std::set_intersection(rows.begin(), rows.end(), other.begin(), other.end(), std::back_inserter(both), byRank);
        rows = std::move(both);
    }

    NameMatch match;
    // One run anywhere in the name: its list is the answer, however short the run.
    match.exact = exact || (runs.size() == 1 && !anchored && !underscore);
    if (!exact || (perRun.size() == 1 && !anchored)) {
        // Nothing left to check in order: a single run anywhere, or rows that are checked one by one later.
        for (const Posting& p : rows) {
            match.ranks.push_back(p.rank);
            match.phones += p.phones;
        }
        return match;
    }
    // Every run in order, each starting after the end of the one before; the first at the start when the
    // pattern has no leading wildcard. The earliest possible start of each run is the right choice.
    std::vector<size_t> cursor(perRun.size(), 0);
    for (const Posting& p : rows) {
        qint64 from = 0;
        bool ok = true;
        for (size_t i = 0; i < perRun.size() && ok; ++i) {
            const RunList& list = perRun[i];
            size_t& c = cursor[i];
            while (c < list.size() && list.ranks[c] < p.rank)
                ++c;
            const int* s = std::lower_bound(list.beginStarts(c), list.endStarts(c), from);
            if (s == list.endStarts(c) || (i == 0 && anchored && *s != 0)) {
                ok = false;
            } else {
                from = qint64(*s) + runs[i].letters.size();
            }
        }
        if (ok) {
            match.ranks.push_back(p.rank);
            match.phones += p.phones;
        }
    }
    return match;
}

} // namespace dirdesk
