/*
 * Turns lowered names into posting lists in memory, keyed by one, two or three packed code points.
 * Each add() decodes a name, records its length and text, then collects the start of every gram in
 * m_starts, which addStarts sorts and files into the right map. After the last row, forEachPiece
 * and forEachTrigram unpack the keys into strings and hand each list to the caller. The scratch
 * vectors are members so that their memory is reused from row to row.
 */
#include "tools/dirdesk-data/NameIndexBuilder.h"

#include "data/NameGrams.h"
#include "data/SearchStructures.h"

#include <algorithm>

namespace dirdesk::tooling {

namespace {

// Decodes UTF-8 into code points; bytes that are not UTF-8 stand for themselves.
void codePoints(std::string_view text, std::vector<char32_t>& out)
{
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        // The lead byte gives the sequence length, and the check of the bytes left keeps a cut-off
        // sequence from being read past the end. No result exceeds 21 bits, which the key packing
        // in add() relies on.
        if (b >= 0xC0 && b < 0xE0 && end - p >= 2) {
            out.push_back(char32_t((b & 0x1F) << 6 | (p[1] & 0x3F)));
            p += 2;
        } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3) {
            out.push_back(char32_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)));
            p += 3;
        } else if (b >= 0xF0 && end - p >= 4) {
            out.push_back(char32_t((b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F)));
            p += 4;
        } else {
            out.push_back(b);
            ++p;
        }
    }
}

} // namespace

void NameIndexBuilder::add(qint64 rank, std::string_view lowered, qint64 phones)
{
    codePoints(lowered, m_codePoints);
    const std::vector<char32_t>& cps = m_codePoints;
    // Ranks that were skipped get zero bytes, so the byte at index rank is always that row's
    // length. With 5 bytes held and rank 8, 4 are appended to make 9. Lengths above 255 are stored
    // as 255.
    if (m_lengths.size() <= rank)
        m_lengths.append(QByteArray(rank + 1 - m_lengths.size(), '\0'));
    m_lengths[rank] = char(std::min<size_t>(cps.size(), 255));
    m_text.append(rank, cps, phones);
    // Letters and pairs of letters, with where each starts: a name of several short pieces is then settled by
    // the index alone, in order, as a longer run is by its trigrams.
    m_starts.clear();
    // The first code point sits above 22 bits and the second fills the lower 21. The marker
    // 0x200000 is bit 21, which no code point reaches, so a single letter never shares a key with
    // a pair.
    for (size_t i = 0; i < cps.size(); ++i) {
        m_starts.emplace_back(quint64(cps[i]) << 22 | 0x200000, int(i));
        if (i + 1 < cps.size())
            m_starts.emplace_back(quint64(cps[i]) << 22 | quint64(cps[i + 1]), int(i));
    }
    addStarts(m_pieces, rank, phones);

    m_starts.clear();
    // Written as i + 3 <= size because size - 3 would wrap around for names shorter than three
    // code points; those get no trigrams.
    for (size_t i = 0; i + 3 <= cps.size(); ++i)
        m_starts.emplace_back(quint64(cps[i]) << 42 | quint64(cps[i + 1]) << 21 | quint64(cps[i + 2]), int(i));
    addStarts(m_trigrams, rank, phones);
}

void NameIndexBuilder::addStarts(std::unordered_map<quint64, List>& lists, qint64 rank, qint64 phones)
{
    // Sorting puts equal grams side by side with their starts ascending. In "anna" the letter a
    // starts at 0 and 3: that makes one posting with two positions, and rows grows by one, not
    // two.
    std::sort(m_starts.begin(), m_starts.end());
    for (size_t i = 0; i < m_starts.size();) {
        const quint64 key = m_starts[i].first;
        m_positions.clear();
        for (; i < m_starts.size() && m_starts[i].first == key; ++i)
            m_positions.push_back(m_starts[i].second);
        List& list = lists[key];
        list.append(Posting {rank, phones}, m_positions);
        ++list.rows;
        list.phones += phones;
    }
}

void NameIndexBuilder::forEachPiece(const Visit& visit) const
{
    // The maps are unordered, so lists arrive in no particular order and the receiver must not
    // depend on one.
    for (const auto& [key, list] : m_pieces) {
        const char32_t both[] = {char32_t(key >> 22), char32_t(key & 0x3FFFFF)};
        visit(QString::fromUcs4(both, both[1] == 0x200000 ? 1 : 2), list);
    }
    List lengths;
    lengths.postings = m_lengths;
    visit(structures::nameLengthsPiece(), lengths);
    List text;
    text.postings = m_text.text;
    text.restarts = m_text.restarts;
    text.rows = m_text.names;
    text.phones = m_text.phones;
    visit(structures::nameTextPiece(), text);
}

void NameIndexBuilder::forEachTrigram(const Visit& visit) const
{
    for (const auto& [key, list] : m_trigrams) {
        const char32_t three[] = {char32_t(key >> 42), char32_t((key >> 21) & 0x1FFFFF), char32_t(key & 0x1FFFFF)};
        visit(QString::fromUcs4(three, 3), list);
    }
}

} // namespace dirdesk::tooling
