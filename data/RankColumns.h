#pragma once
// Columns of a directory table by rank, kept beside the search table: for each field searched by value the
// number of each rank's value among the field's distinct values (as the values table numbers them), and the
// phones each rank counts for. A search of several conditions that no index narrows down (a settlement and a
// name fragment, a street and a house) is then settled by one pass over a few bytes per rank, instead of a
// statement that filters every row of the table for its count.

#include "data/NameGrams.h"

#include <QByteArray>

#include <vector>

namespace dirdesk {

// A column as stored: a byte with the width of a number (1, 2 or 4), then a number of that width per rank from 1
// on, least significant byte first. Read forward a piece at a time.
class RankColumn {
public:
    // Throws Error when the stream cannot hold a column of `rows` ranks.
    RankColumn(ListStream stream, qint64 rows);

    // The width a column needs for numbers up to most.
    static int widthFor(quint64 most);

    qint64 rows() const { return m_rows; }
    // The number of a rank; ranks are asked for in ascending order. Throws Error.
    quint32 at(qint64 rank)
    {
        if (rank < m_first || rank >= m_first + m_count)
            readFrom(rank);
        const unsigned char* p = m_window.data() + (rank - m_first) * m_width;
        switch (m_width) {
        case 1:
            return p[0];
        case 2:
            return quint32(p[0]) | quint32(p[1]) << 8;
        default:
            return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        }
    }

private:
    void readFrom(qint64 rank);

    ListStream m_stream;
    qint64 m_rows;
    int m_width = 1;
    std::vector<unsigned char> m_window;
    qint64 m_first = 0; // the rank of the window's first number
    qint64 m_count = 0; // the numbers in the window
};

// A set of ranks of a table, a bit each.
class RankSet {
public:
    // Every rank from 1 to rows, or none.
    explicit RankSet(qint64 rows, bool every = true);

    qint64 rows() const { return m_rows; }
    bool has(qint64 rank) const { return (m_bits[size_t(rank >> 6)] >> (rank & 63)) & 1; }
    // Throws Error for a rank beyond the table: a list or text that holds one is damaged.
    void add(qint64 rank)
    {
        if (rank < 1 || rank > m_rows)
            outside();
        m_bits[size_t(rank >> 6)] |= quint64(1) << (rank & 63);
    }
    // Throws Error for a rank beyond the table.
    void remove(qint64 rank)
    {
        if (rank < 1 || rank > m_rows)
            outside();
        m_bits[size_t(rank >> 6)] &= ~(quint64(1) << (rank & 63));
    }
    // Keeps the ranks whose number in column is one of those wanted (wanted[number] != 0; numbers beyond it are
    // unwanted). Throws Error.
    void keepWhere(RankColumn& column, const std::vector<unsigned char>& wanted);
    void keepOnly(const RankSet& other);
    qint64 count() const;
    void addAll(const RankSet& other);
    // Each rank of the set, ascending.
    template <typename Visit> void forEach(Visit visit) const
    {
        for (size_t w = 0; w < m_bits.size(); ++w) {
            for (quint64 word = m_bits[w]; word != 0; word &= word - 1)
                visit(qint64(w * 64 + size_t(__builtin_ctzll(word))));
        }
    }

private:
    [[noreturn]] static void outside();

    std::vector<quint64> m_bits; // bit r: rank r
    qint64 m_rows;
};

} // namespace dirdesk
