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

quint64 readVarint(const unsigned char*& p, const unsigned char* end)
{
    quint64 v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p == end)
            throw Error(QStringLiteral("Поисковые структуры повреждены: оборванный список строк"));
        const unsigned char b = *p++;
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    throw Error(QStringLiteral("Поисковые структуры повреждены: неверное число в списке строк"));
}

// A row of a run of letters: where in the name the run starts.
struct RunRow {
    qint64 rank;
    qint64 phones;
    std::vector<int> starts;
};

std::vector<RunRow> decodePositions(const QByteArray& list)
{
    std::vector<RunRow> rows;
    const auto* p = reinterpret_cast<const unsigned char*>(list.constData());
    const auto* end = p + list.size();
    qint64 rank = 0;
    while (p < end) {
        RunRow row;
        rank += qint64(readVarint(p, end));
        row.rank = rank;
        row.phones = qint64(readVarint(p, end));
        const quint64 n = readVarint(p, end);
        if (n > quint64(end - p))
            throw Error(QStringLiteral("Поисковые структуры повреждены: неверный список позиций"));
        row.starts.reserve(size_t(n));
        for (quint64 i = 0; i < n; ++i)
            row.starts.push_back(int(readVarint(p, end)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rows whose name holds a run of three or more letters, with the positions where it starts.
std::optional<std::vector<RunRow>> runRows(const QList<uint>& run, const PostingSource& source)
{
    std::vector<RunRow> result;
    for (qsizetype j = 0; j + 3 <= run.size(); ++j) {
        const char32_t gram[] = {char32_t(run[j]), char32_t(run[j + 1]), char32_t(run[j + 2])};
        const std::optional<QByteArray> list = source(QString::fromUcs4(gram, 3), true);
        if (!list)
            return std::vector<RunRow>{};
        std::vector<RunRow> rows = decodePositions(*list);
        if (j == 0) {
            result = std::move(rows);
            continue;
        }
        std::vector<RunRow> kept;
        auto a = result.begin();
        auto b = rows.begin();
        while (a != result.end() && b != rows.end()) {
            if (a->rank < b->rank) {
                ++a;
            } else if (b->rank < a->rank) {
                ++b;
            } else {
                // The run starts at s when its j-th trigram starts at s + j.
                std::vector<int> starts;
                for (int s : a->starts) {
                    if (std::binary_search(b->starts.begin(), b->starts.end(), s + int(j)))
                        starts.push_back(s);
                }
                if (!starts.empty())
                    kept.push_back(RunRow{a->rank, a->phones, std::move(starts)});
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
        rank += qint64(readVarint(p, end));
        postings.push_back(Posting{rank, qint64(readVarint(p, end))});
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
    std::vector<std::vector<RunRow>> perRun;
    std::vector<std::vector<Posting>> pieceRuns;
    for (const Segment& run : runs) {
        if (run.letters.size() >= 3) {
            std::optional<std::vector<RunRow>> rows = runRows(run.letters, source);
            perRun.push_back(std::move(*rows));
        } else {
            exact = false;
            const std::optional<QByteArray> list =
                source(QString::fromUcs4(reinterpret_cast<const char32_t*>(run.letters.constData()), run.letters.size()), false);
            pieceRuns.push_back(list ? decodePostings(*list) : std::vector<Posting>{});
        }
    }

    // Rows present in every run's list.
    std::vector<Posting> rows;
    if (!perRun.empty()) {
        for (const RunRow& r : perRun.front())
            rows.push_back(Posting{r.rank, r.phones});
    } else {
        rows = std::move(pieceRuns.front());
        pieceRuns.erase(pieceRuns.begin());
    }
    auto byRank = [](const Posting& x, const Posting& y) { return x.rank < y.rank; };
    for (size_t i = 1; i < perRun.size(); ++i) {
        std::vector<Posting> other;
        for (const RunRow& r : perRun[i])
            other.push_back(Posting{r.rank, r.phones});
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
        int from = 0;
        bool ok = true;
        for (size_t i = 0; i < perRun.size() && ok; ++i) {
            const std::vector<RunRow>& list = perRun[i];
            size_t& c = cursor[i];
            while (c < list.size() && list[c].rank < p.rank)
                ++c;
            const std::vector<int>& starts = list[c].starts;
            auto s = std::lower_bound(starts.begin(), starts.end(), from);
            if (s == starts.end() || (i == 0 && anchored && *s != 0)) {
                ok = false;
            } else {
                from = *s + int(runs[i].letters.size());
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
