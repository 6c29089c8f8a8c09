// The posting lists of the name index as the builder writes them and the desk reads them back, and damaged
// lists: each is refused with the one error of damaged structures, never read as other rows or past its end.

#include "data/Error.h"
#include "data/NameGrams.h"

#include <QTest>

#include <limits>

using namespace dirdesk;

namespace {

QByteArray varints(std::initializer_list<quint64> values)
{
    QByteArray out;
    for (quint64 v : values) {
        while (v >= 0x80) {
            out.append(char(v | 0x80));
            v >>= 7;
        }
        out.append(char(v));
    }
    return out;
}

// The rows matchNames finds for pattern when every list it asks for is list.
QString matched(const QString& pattern, const QByteArray& list)
{
    try {
        const std::optional<NameMatch> match =
            matchNames(pattern, [&](const QString&, bool) -> std::optional<QByteArray> { return list; });
        QStringList ranks;
        for (qint64 rank : match->ranks)
            ranks << QString::number(rank);
        return ranks.join(u' ') + u" phones "_qs + QString::number(match->phones);
    } catch (const Error& e) {
        return u"error: "_qs + e.text();
    }
}

} // namespace

class NameGramsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsReadBack()
    {
        QByteArray pieces;
        appendPosting(pieces, 0, {1, 2});
        appendPosting(pieces, 1, {300, 1});
        appendPosting(pieces, 300, {70'000, 5});
        const std::vector<Posting> read = decodePostings(pieces);
        QCOMPARE(read.size(), size_t(3));
        QCOMPARE(read[2].rank, qint64(70'000));
        QCOMPARE(read[2].phones, qint64(5));
        QCOMPARE(matched(u"%ab%"_qs, pieces), u"1 300 70000 phones 8"_qs);

        QByteArray trigrams;
        appendPositions(trigrams, 0, {4, 1}, {0, 7});
        appendPositions(trigrams, 4, {9, 3}, {2});
        // "abc" at the start of row 4 only.
        QCOMPARE(matched(u"abc%"_qs, trigrams), u"4 phones 1"_qs);
        QCOMPARE(matched(u"%abc%"_qs, trigrams), u"4 9 phones 4"_qs);
    }

    void damagedListsAreRefused_data()
    {
        QTest::addColumn<QString>("pattern"); // a piece (two letters) or a trigram (three)
        QTest::addColumn<QByteArray>("list");

        const quint64 huge = quint64(std::numeric_limits<qint64>::max());
        QTest::newRow("ranks that overflow") << u"%ab%"_qs << varints({huge, 1, huge, 1});
        QTest::newRow("rank beyond any table") << u"%ab%"_qs << varints({quint64(1) << 60, 1});
        QTest::newRow("rank listed twice") << u"%ab%"_qs << varints({5, 1, 0, 1});
        QTest::newRow("number longer than 64 bits")
            << u"%ab%"_qs << QByteArray(9, char(0xFF)) + QByteArray(1, char(0x7F)) + varints({1});
        QTest::newRow("number without end") << u"%ab%"_qs << QByteArray(12, char(0x80));
        QTest::newRow("list cut after a rank") << u"%ab%"_qs << varints({5});
        QTest::newRow("absurd phone count") << u"%ab%"_qs << varints({5, quint64(1) << 40});
        QTest::newRow("trigram ranks that overflow") << u"%abc%"_qs << varints({huge, 1, 1, 0, huge, 1, 1, 0});
        QTest::newRow("more positions than bytes") << u"%abc%"_qs << varints({5, 1, 1000, 0});
        QTest::newRow("no positions") << u"%abc%"_qs << varints({5, 1, 0});
        QTest::newRow("positions out of order") << u"abcd%"_qs << varints({5, 1, 2, 4, 0});
        QTest::newRow("position beyond any name") << u"%abcd%"_qs << varints({5, 1, 1, quint64(1) << 40});
        QTest::newRow("position near the largest int")
            << u"%abcd%"_qs << varints({5, 1, 1, quint64(std::numeric_limits<int>::max())});
    }

    void damagedListsAreRefused()
    {
        QFETCH(QString, pattern);
        QFETCH(QByteArray, list);
        const QString result = matched(pattern, list);
        QVERIFY2(result.startsWith(u"error: Поисковые структуры повреждены"_qs), qPrintable(result));
    }
};

QTEST_GUILESS_MAIN(NameGramsTest)
#include "tst_name_grams.moc"
