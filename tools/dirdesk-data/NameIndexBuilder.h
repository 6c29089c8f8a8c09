#pragma once
// Builds the name index (see data/NameGrams.h) from the lowered names in rank order: the posting lists of every
// letter, pair of letters and run of three letters. Engine-neutral: the caller feeds the rows and stores the lists.

#include "data/NameGrams.h"
#include "data/NameText.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dirdesk::tooling {

class NameIndexBuilder {
public:
    // Rows must come in ascending rank; lowered is the UTF-8 lowered name.
    void add(qint64 rank, std::string_view lowered, qint64 phones);

    struct List : PostingListWriter {
        qint64 rows = 0;
        qint64 phones = 0;
    };
    using Visit = std::function<void(const QString& gram, const List& list)>;
    // Every piece's list, then the rows that are not pieces of names: the lengths of the names (see
    // data/NameGrams.h) and the names' text (see data/NameText.h).
    void forEachPiece(const Visit& visit) const;
    void forEachTrigram(const Visit& visit) const;

private:
    // Files the row under every gram of m_starts, with the gram's starts in the name.
    void addStarts(std::unordered_map<quint64, List>& lists, qint64 rank, qint64 phones);

    // A piece is one or two code points packed into one key (0x200000 marks a missing second one); a trigram
    // packs three code points of 21 bits each.
    std::unordered_map<quint64, List> m_pieces;
    std::unordered_map<quint64, List> m_trigrams;
    std::vector<char32_t> m_codePoints;
    std::vector<std::pair<quint64, int>> m_starts;
    std::vector<int> m_positions;
    QByteArray m_lengths; // a byte per rank
    NameTextWriter m_text;
};

} // namespace dirdesk::tooling
