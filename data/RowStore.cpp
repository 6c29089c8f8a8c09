/*
 * Packs rows of variants into bytes and unpacks them on demand. append() packs a row into
 * m_packed, a scratch buffer, then copies it into the last block and records its address in
 * m_starts. The readers start from that address, take the 16-bit count of values and walk the
 * values in order, since no offsets of columns are stored. pack(), unpack() and skip() must agree
 * on the layout of each tag: a change in one needs the same change in the others.
 */
#include "data/RowStore.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace dirdesk {

namespace {

// How a value is packed: a tag byte, the value's type, then what the tag says.
enum class Tag : char {
    Null, // nothing more
    Text, // 16-bit length, UTF-8 bytes
    Number, // a 64-bit integer
    Other, // length, the variant as QDataStream writes it
};

// Values lie at any offset, with no alignment, so they are copied by memcpy here and in take().
// The bytes are in the machine's own order and fit for use in this process only.
template <typename T> void put(std::vector<char>& out, const T& value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// Moves the pointer past what it read, so the order of calls must follow the order of put().
template <typename T> T take(const char*& in)
{
    T value;
    std::memcpy(&value, in, sizeof(T));
    in += sizeof(T);
    return value;
}

bool isInteger(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

void pack(std::vector<char>& out, const QVariant& value)
{
    const int type = value.metaType().id();
    // Nulls come first: a null text or integer would otherwise be packed as an empty text or a
    // zero.
    if (value.isNull()) {
        put(out, Tag::Null);
        put(out, qint32(type));
    } else if (const QString text = type == QMetaType::QString ? value.toString() : QString();
               type == QMetaType::QString && text.size() <= 0x3FFF && text.isValidUtf16()) {
        // Texts that would not come back from UTF-8 as they are (lone surrogates), or too long for the short
        // length, take the general way below.
        const QByteArray utf8 = text.toUtf8();
        put(out, Tag::Text);
        // At most 0x3FFF (16383) UTF-16 units of at most 3 bytes each make 49149 bytes, which fits
        // 16 bits.
        put(out, quint16(utf8.size()));
        out.insert(out.end(), utf8.constData(), utf8.constData() + utf8.size());
    } else if (isInteger(type)) {
        put(out, Tag::Number);
        put(out, qint32(type));
        put(out, value.toLongLong());
    } else {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The stream writes the variant's type along with its value, so no type is put separately.
        stream << value;
        put(out, Tag::Other);
        put(out, quint32(bytes.size()));
        out.insert(out.end(), bytes.constData(), bytes.constData() + bytes.size());
    }
}

QVariant unpack(const char*& in)
{
    switch (take<Tag>(in)) {
    case Tag::Null:
        return QVariant(QMetaType(take<qint32>(in)));
    case Tag::Text: {
        const quint16 length = take<quint16>(in);
        const QString text = QString::fromUtf8(in, length);
        in += length;
        return text;
    }
    case Tag::Number: {
        const QMetaType type(take<qint32>(in));
        QVariant number(take<qlonglong>(in));
        // Back from 64 bits to the type it was appended with, so an Int does not return as a
        // LongLong.
        number.convert(type);
        return number;
    }
    case Tag::Other: {
        const quint32 length = take<quint32>(in);
        // The array only points into the block, without a copy; the value is read out before this
        // scope ends.
        QByteArray bytes = QByteArray::fromRawData(in, qsizetype(length));
        in += length;
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        QVariant value;
        stream >> value;
        return value;
    }
    }
    return QVariant();
}

// Passes over a value without building it. Where a length is stored, take() first moves the
// pointer past the length, and then the length is added: a text of 3 bytes moves it 1 + 2 + 3 = 6
// in all.
void skip(const char*& in)
{
    switch (take<Tag>(in)) {
    case Tag::Null:
        in += sizeof(qint32);
        break;
    case Tag::Text:
        in += take<quint16>(in);
        break;
    case Tag::Number:
        in += sizeof(qint32) + sizeof(qlonglong);
        break;
    case Tag::Other:
        in += take<quint32>(in);
        break;
    }
}

} // namespace

void RowStore::append(const Row& row)
{
    m_packed.clear();
    put(m_packed, quint16(row.size()));
    for (const QVariant& value : row)
        pack(m_packed, value);
    // Blocks of a fixed size, never moved once written: a growing single buffer would hold up to twice the rows'
    // bytes while it doubles.
    const size_t size = m_packed.size();
    // A row is never split. With 1048000 bytes used, a row of 1000 does not fit into 1048576 and
    // starts a new block; a row larger than kBlockSize gets a block of exactly its size.
    if (m_blocks.empty() || m_blocks.back().used + size > m_blocks.back().capacity) {
        const size_t capacity = std::max(kBlockSize, size);
        m_blocks.push_back(Block {std::make_unique<char[]>(capacity), capacity, 0});
    }
    Block& block = m_blocks.back();
    // The address stays valid when m_blocks grows, because only the owning pointers move, not the
    // bytes.
    m_starts.push_back(block.bytes.get() + block.used);
    std::memcpy(block.bytes.get() + block.used, m_packed.data(), size);
    block.used += size;
}

void RowStore::clear()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<Block>().swap(m_blocks);
    std::vector<const char*>().swap(m_starts);
    std::vector<char>().swap(m_packed);
}

// The index must be below size(), here and in the readers below: rowStart() does not check it.
int RowStore::width(qsizetype index) const
{
    const char* in = rowStart(index);
    return take<quint16>(in);
}

Row RowStore::row(qsizetype index) const
{
    const char* in = rowStart(index);
    const int n = take<quint16>(in);
    Row row;
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row.append(unpack(in));
    return row;
}

QVariant RowStore::value(qsizetype index, int column) const
{
    const char* in = rowStart(index);
    const int n = take<quint16>(in);
    if (column < 0 || column >= n)
        return QVariant();
    // The cost grows with the column's place, as every value before it is stepped over.
    for (int i = 0; i < column; ++i)
        skip(in);
    return unpack(in);
}

} // namespace dirdesk
