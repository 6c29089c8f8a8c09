#pragma once
// The lowered names of a directory table as one text, a byte per letter, in rank order, kept by the name index
// beside its posting lists. A pass over it settles any name pattern exactly, and costs about the same whether the
// pattern holds one common letter or ten: the posting lists of common letters hold most of the table each, and a
// pattern of several of them walks millions of rows per letter. The name index reads whichever costs less.

#include "data/NameGrams.h"
#include "data/NamePattern.h"
#include "data/RankColumns.h"
#include "data/RankRange.h"

#include <QByteArray>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace dirdesk {

// The layout: each rank from 1 on, one after the other: a byte with the number of letters its name shares with the
// start of the name before it (none at a restart; names in result order share most of their surname and often
// their first name, and the text is then under half as long), the rest of its letters a byte each (nameTextByte),
// and a byte below kNameTextFirstLetter that ends the name and holds the row's phones (0 to 14;
// kNameTextMorePhones: a varint of them follows). A rank without a name has an empty one. Restarts as in the
// posting lists: the offset of a name every kRestartBytes or so, with the rank before it.
constexpr unsigned char kNameTextFirstLetter = 0x10;
constexpr unsigned char kNameTextMorePhones = 0x0F;
// The byte of every letter without one of its own: it matches _ and no letter of a pattern.
constexpr unsigned char kNameTextOtherLetter = 0xFF;

// The byte that stands for a lowered letter: printable ASCII, Cyrillic and the punctuation of names have their
// own; any other letter is kNameTextOtherLetter.
unsigned char nameTextByte(char32_t letter);

// The text as it is written, a name at a time in ascending rank.
struct NameTextWriter {
    QByteArray text;
    std::vector<ListRestart> restarts;
    qint64 lastRank = 0;
    qint64 names = 0; // with a name, not empty ones
    qint64 phones = 0;

    // letters: the code points of the lowered name.
    void append(qint64 rank, const std::vector<char32_t>& letters, qint64 phones);

private:
    void appendName(const QByteArray& bytes, qint64 phones);
    QByteArray m_previous; // the bytes of the last name written
};

// The text as stored, read a piece at a time, with its restarts.
struct StoredNameText {
    ListStream stream;
    std::vector<ListRestart> restarts;
};
// Opens the text; nothing when the directory keeps none. Throws Error.
using NameTextSource = std::function<std::optional<StoredNameText>()>;

// A LIKE pattern over a lowered name as the pass over the text looks for it: its blocks (runs joined by _ alone)
// with the letters of each at fixed distances, every block placed at its earliest place after the one before; the
// first block at the very start unless % leads, the last at the very end unless % ends the pattern.
class NameTextPattern {
public:
    // Nothing when the pattern has no letter, or holds one without a byte of its own in the text.
    static std::optional<NameTextPattern> compile(const NamePattern& pattern);

    // Whether a name (its bytes in the text) matches.
    bool matches(const unsigned char* name, int length) const;
    // The same for a name of 63 letters at most, from the places of each distinct letter of the pattern in it
    // (bit i: letter i of the name); masks[k] belongs to distinctBytes()[k]. A pass keeps these masks from one name
    // to the next and updates only the letters a name does not share with the name before it.
    bool matchesMasks(const quint64* masks, int length) const;

    const std::vector<unsigned char>& distinctBytes() const { return m_bytes; }
    // The letters of the pattern, each occurrence counted: what a pass pays for per name.
    int letters() const { return m_letters; }

private:
    struct Letter {
        int distinct; // in m_bytes
        int offset; // from the start of its block
    };
    struct Block {
        int firstLetter = 0; // in m_letterAt; its letters follow
        int letterCount = 0;
        int skip = 0; // _ before it
        int length = 0; // from its first letter to its last
        bool atStart = false; // only at the very start of the name
        bool atEnd = false; // only at the very end, skipAfter letters before it
    };

    std::vector<unsigned char> m_bytes;
    std::vector<Block> m_blocks;
    std::vector<Letter> m_letterAt;
    int m_skipAfter = 0;
    bool m_anyAfter = false;
    int m_letters = 0;
};

// What a pass over the text looks at and keeps.
struct NameTextPass {
    // A match of more rows keeps only their numbers.
    size_t keepRanks = std::numeric_limits<size_t>::max();
    std::vector<RankRange> ranges; // the ranks passed over; every rank when none
    const RankSet* only = nullptr; // the ranks whose names are looked at; every rank when none
    // The rows of the table: the match keeps the set of its ranks too (and a pass then fills a match's list of ranks
    // from it at the end, rather than growing one that it may drop). 0: no set.
    qint64 rankSetOf = 0;
};

// The rows whose name matches, exactly, in ascending rank. The whole table is passed over on two threads when the
// text is long enough to be worth it. Throws Error on a damaged text.
NameMatch scanNameText(const NameTextPattern& pattern, const NameTextSource& source, const NameTextPass& pass = {});

} // namespace dirdesk
