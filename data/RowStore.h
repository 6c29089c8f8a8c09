#pragma once
// The rows of a result already read, packed: a query may be read to its last of millions of rows (Ctrl+End held,
// the support tool printing everything), and a row of variants costs several times its text. Each row is kept
// as its values' bytes in one growing buffer and unpacked when asked for.

#include "data/RowSource.h"

#include <QByteArray>
#include <QVariant>

#include <memory>
#include <vector>

namespace dirdesk {

class RowStore {
public:
    void append(const Row& row);
    qsizetype size() const { return qsizetype(m_starts.size()); }
    bool empty() const { return m_starts.empty(); }
    // Releases the memory too.
    void clear();

    // The row as it was appended: values of the same types, nulls of the same types.
    Row row(qsizetype index) const;
    // One value of a row; an empty variant for a column the row does not have.
    QVariant value(qsizetype index, int column) const;
    int width(qsizetype index) const;

private:
    const char* rowStart(qsizetype index) const { return m_starts[size_t(index)]; }

    static constexpr size_t kBlockSize = 1 << 20;
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
    };
    std::vector<Block> m_blocks;
    std::vector<const char*> m_starts;
    std::vector<char> m_packed; // the row being appended
};

} // namespace dirdesk
