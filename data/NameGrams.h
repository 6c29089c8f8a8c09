#pragma once
// The name index of a directory table: posting lists over the lowered names.
// - pieces: every letter and every pair of adjacent letters, with the ranks of the rows whose name holds it and
//   each row's count of phones;
// - trigrams: every run of three letters, with the ranks, the phones and the positions (in letters) where the
//   run starts in the name, so that a longer run, or several runs in order, can be checked exactly.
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

// Pieces: a sequence of varint pairs (rank minus the previous rank, phones), ranks ascending.
void appendPosting(QByteArray& list, qint64 previousRank, const Posting& posting);
// Throws Error on a damaged list.
std::vector<Posting> decodePostings(const QByteArray& list);

// Trigrams: varints (rank minus the previous rank, phones, number of positions, positions ascending).
void appendPositions(QByteArray& list, qint64 previousRank, const Posting& posting, const std::vector<int>& positions);

// The letters and pairs of letters a name is filed under, each once.
std::vector<QString> namePieces(const QString& lowered);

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
