#pragma once
// The name index of a directory table: posting lists over the lowered names.
// - pieces: every letter and every pair of adjacent letters;
// - trigrams: every run of three letters;
// each with the ranks of the rows whose name holds it, each row's count of phones and the positions (in
// letters) where it starts in the name, so that a longer run, or several runs in order, can be checked exactly.
// A search for a piece of a name reads a few posting lists instead of scanning every name.

#include "data/NamePattern.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace dirdesk {

class RankSet;

struct Posting {
    qint64 rank;
    qint64 phones;
};

// A list as written: varints (rank minus the previous rank, phones, number of positions, positions ascending),
// ranks ascending; the same layout for pieces and trigrams.
void appendPositions(QByteArray& list, qint64 previousRank, const Posting& posting, const std::vector<int>& positions);

// A place where a list may be read from in its middle: the byte offset of a row and the rank of the row before
// it. A long list carries one every kRestartBytes or so, which lets a search walk the two halves of the table side
// by side on two cores.
struct ListRestart {
    qint64 rankBefore = 0;
    qint64 offset = 0;
};
constexpr qsizetype kRestartBytes = 64 * 1024;

// As stored beside a list: varints, each restart's rank and offset less those of the one before.
QByteArray encodeRestarts(const std::vector<ListRestart>& restarts);
// Throws Error when they cannot belong to a list of listBytes bytes (not ascending, or beyond its end).
std::vector<ListRestart> decodeRestarts(const QByteArray& stored, qsizetype listBytes);

// A list as it is written, a row at a time in ascending rank, with its restarts.
struct PostingListWriter {
    QByteArray postings;
    std::vector<ListRestart> restarts;
    qint64 lastRank = 0;

    void append(const Posting& posting, const std::vector<int>& positions);
};

// A list as read, held flat: the positions of row i are starts[offsets[i]] up to starts[offsets[i + 1]].
// Hundreds of thousands of rows cost a few arrays, not as many small allocations.
struct PostingList {
    std::vector<qint64> ranks;
    std::vector<qint64> phones;
    std::vector<quint32> offsets {0};
    std::vector<int> starts;

    size_t size() const { return ranks.size(); }
    const int* beginStarts(size_t i) const { return starts.data() + offsets[i]; }
    const int* endStarts(size_t i) const { return starts.data() + offsets[i + 1]; }
    void closeRow() { offsets.push_back(quint32(starts.size())); }
};

// A list's bytes read a piece at a time from where they are stored (an SQLite blob). The list of a common letter
// is tens of megabytes: a whole copy faults in fresh pages on every search, while one small buffer read again
// and again stays in the cache.
struct ListStream {
    qsizetype size = 0; // the bytes of the list in all
    // Copies the n bytes from offset on into to. Throws Error.
    std::function<void(qsizetype offset, char* to, qsizetype n)> read;
};

// Reads a list row by row, holding only the row it stands on: the runs of a name of short pieces are lists of
// hundreds of thousands of rows, walked side by side. Throws Error on a damaged list.
class PostingListReader {
public:
    explicit PostingListReader(QByteArray list);
    // piece: the bytes read from the stream at a time.
    explicit PostingListReader(ListStream stream, qsizetype piece = 64 * 1024);
    // To the next row; false past the last.
    bool next();
    // To the first row at or after rank (staying when it is there); false past the last.
    bool seek(qint64 rank)
    {
        // Lists walked side by side are mostly asked for the row they stand on.
        if (!m_first && m_rank >= rank)
            return true;
        return seekFurther(rank);
    }
    qint64 rank() const { return m_rank; }
    qint64 phones() const { return m_phones; }
    // The positions of the row, ascending.
    const int* beginStarts() const { return m_starts.data(); }
    const int* endStarts() const { return m_starts.data() + m_startCount; }
    qsizetype bytes() const { return m_stream.read ? m_stream.size : m_list.size(); }
    // The list's restarts, ascending; none for a short list.
    void setRestarts(std::vector<ListRestart> restarts) { m_restarts = std::move(restarts); }
    const std::vector<ListRestart>& restarts() const { return m_restarts; }
    // Before the first row is read: moves to the last restart before rank, so that a seek to it reads one stretch
    // between restarts at most.
    void skipTowards(qint64 rank);

private:
    bool nextCarefully();
    bool seekFurther(qint64 rank);
    // The next piece of a stream into the buffer; false when the list has no more bytes.
    bool refill();
    // A number of the list; unchecked: the caller knows ten bytes at least are left in the buffer.
    template <bool checked> quint64 varint();
    template <bool checked> quint64 longVarint();

    QByteArray m_list; // the whole list, or the buffer of a stream
    ListStream m_stream;
    qsizetype m_read = 0; // of a stream, the bytes read into the buffer so far
    quint64 m_unread = 0; // of a stream, the bytes not yet read into the buffer
    const unsigned char* m_p;
    const unsigned char* m_end;
    bool m_first = true;
    qint64 m_rank = 0;
    qint64 m_phones = 0;
    std::vector<ListRestart> m_restarts;
    std::vector<int> m_starts = std::vector<int>(8); // as large as the longest row's positions so far, eight at least
    size_t m_startCount = 0;
};

// A whole list at once. Throws Error on a damaged list.
PostingList decodePostingList(PostingListReader reader);
PostingList decodePostingList(const QByteArray& list);

// The rows whose lowered name matches a LIKE pattern (lowered), as far as the name index can tell.
struct NameMatch {
    std::vector<qint64> ranks; // ascending
    int walks = 1; // 2: the two halves of the table were walked at once
    qint64 rows = 0; // the rows found, whether their ranks were kept or not
    qint64 phones = 0;
    bool exact = false; // every listed row matches; otherwise each still has to be checked
    bool ranksKept = true; // false: an exact match of more rows than the caller wanted ranks of
    bool byText = false; // found by a pass over the names' text (NameText.h), not by the lists
    std::shared_ptr<RankSet> rankSet; // every rank found, when the caller asked for it
};

// Opens a posting list by its piece or trigram; nothing when no name holds it.
using PostingSource = std::function<std::optional<PostingListReader>(const QString& gram, bool trigram)>;

// The lengths of the lowered names in letters, a byte per rank (255 for that many or more), which settle a
// pattern that wants letters after its last run (_%). Stored as the piece no name holds: the empty one. Nothing
// when the directory holds none.
using LengthSource = std::function<std::optional<ListStream>()>;

// Whether the lists of a pattern's runs settle every row they yield (with the lengths of the names at hand), or
// leave candidates that a statement still checks: a short run beside a long one is not read, and the positions
// cannot tell where a name ends.
bool listsSettle(const NamePattern& pattern);

// Nothing when the pattern gives the index nothing to look up (only wildcards). An exact match of more than
// keepRanks rows keeps only their numbers: millions of ranks cost more to hold than the walk that finds them.
// rankSetOf: the rows of the table, when the match is to keep a set of its ranks, a bit each, however many.
// Throws Error.
std::optional<NameMatch> matchNames(const QString& pattern, const PostingSource& source,
    size_t keepRanks = std::numeric_limits<size_t>::max(), const LengthSource& lengths = {}, qint64 rankSetOf = 0);

} // namespace dirdesk
