#pragma once
// Postings of the one- and two-letter pieces of the lowered names: for every letter and every pair of adjacent
// letters, the ranks of the rows whose name holds it, with each row's count of phones. A contains search of
// one or two letters reads one posting list instead of scanning every name.

#include <QByteArray>
#include <QString>

#include <vector>

namespace dirdesk {

struct Posting {
    qint64 rank;
    qint64 phones;
};

// A posting list is a sequence of varint pairs (rank minus the previous rank, phones), ranks ascending.
void appendPosting(QByteArray& list, qint64 previousRank, const Posting& posting);
// Throws Error on a damaged list.
std::vector<Posting> decodePostings(const QByteArray& list);

// The pieces a name is filed under: every letter and every pair of adjacent letters, each once.
std::vector<QString> namePieces(const QString& lowered);

} // namespace dirdesk
