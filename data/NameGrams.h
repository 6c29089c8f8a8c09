#pragma once
// The name index of a directory table: posting lists over the lowered names.
// - pieces: every letter and every pair of adjacent letters;
// - trigrams: every run of three letters;
// each with the ranks of the rows whose name holds it, each row's count of phones and the positions (in
// letters) where it starts in the name, so that a longer run, or several runs in order, can be checked exactly.
// A search for a piece of a name reads a few posting lists instead of scanning every name.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dirdesk {

struct Posting {
    qint64 rank;
    qint64 phones;
};

// A list as written: varints (rank minus the previous rank, phones, number of positions, positions ascending),
// ranks ascending; the same layout for pieces and trigrams.
void appendPositions(QByteArray& list, qint64 previousRank, const Posting& posting, const std::vector<int>& positions);

// A list as read, held flat: the positions of row i are starts[offsets[i]] up to starts[offsets[i + 1]].
// Hundreds of thousands of rows cost a few arrays, not as many small allocations.
struct PostingList {
    std::vector<qint64> ranks;
    std::vector<qint64> phones;
    std::vector<quint32> offsets{0};
    std::vector<int> starts;

    size_t size() const { return ranks.size(); }
    const int* beginStarts(size_t i) const { return starts.data() + offsets[i]; }
    const int* endStarts(size_t i) const { return starts.data() + offsets[i + 1]; }
    void closeRow() { offsets.push_back(quint32(starts.size())); }
};

// Reads a list row by row, holding only the row it stands on: the runs of a name of short pieces are lists of
// hundreds of thousands of rows, walked side by side. Throws Error on a damaged list.
class PostingListReader {
public:
    explicit PostingListReader(QByteArray list);
    // To the next row; false past the last.
    bool next();
    // To the first row at or after rank (staying when it is there); false past the last.
    bool seek(qint64 rank);
    qint64 rank() const { return m_rank; }
    qint64 phones() const { return m_phones; }
    const std::vector<int>& starts() const { return m_starts; }
    qsizetype bytes() const { return m_list.size(); }

private:
    QByteArray m_list;
    const unsigned char* m_p;
    const unsigned char* m_end;
    bool m_first = true;
    qint64 m_rank = 0;
    qint64 m_phones = 0;
    std::vector<int> m_starts;
};

// A whole list at once. Throws Error on a damaged list.
PostingList decodePostingList(const QByteArray& list);

// The rows whose lowered name matches a LIKE pattern (lowered), as far as the name index can tell.
struct NameMatch {
    std::vector<qint64> ranks;   // ascending
    qint64 phones = 0;
    bool exact = false;          // every listed row matches; otherwise each still has to be checked
};

// Reads a posting list by its piece or trigram; nothing when no name holds it.
using PostingSource = std::function<std::optional<QByteArray>(const QString& gram, bool trigram)>;

// Nothing when the pattern gives the index nothing to look up (only wildcards). Throws Error.
std::optional<NameMatch> matchNames(const QString& pattern, const PostingSource& source);

} // namespace dirdesk
