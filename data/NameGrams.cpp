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

} // namespace

void appendPosting(QByteArray& list, qint64 previousRank, const Posting& posting)
{
    appendVarint(list, quint64(posting.rank - previousRank));
    appendVarint(list, quint64(posting.phones));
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

} // namespace dirdesk
