#pragma once
// The rows of an opened statement, handed out in batches as the reader asks for them, so that a result of a
// million rows costs no more to open than one of ten.

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <vector>

namespace dirdesk {

using Row = QVector<QVariant>;

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual const QStringList& columns() const = 0;
    // Appends up to max rows to out; returns false once the result has no row left. Throws Error.
    virtual bool fetch(qsizetype max, std::vector<Row>& out) = 0;
    // Which generation of the directory the rows come from; two results of one generation are consistent with
    // each other. Empty when the source cannot tell.
    virtual QByteArray generation() const { return {}; }
};

} // namespace dirdesk
