// The rank columns as the tool writes them and the desk reads them: each rank's value numbered in code-point
// order within its field, the ranks a set of wanted numbers keeps across the words of a set, and damage refused.

#include "data/Error.h"
#include "data/RankColumns.h"
#include "tools/dirdesk-data/RankColumnsBuilder.h"

#include <QTest>

#include <map>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::tooling;

namespace {

ListStream streamOf(const QByteArray& bytes)
{
    return ListStream {bytes.size(), [bytes](qsizetype offset, char* to, qsizetype n) {
                           if (offset < 0 || offset + n > bytes.size())
                               throw Error(u"read outside the column"_s);
                           std::copy_n(bytes.constData() + offset, n, to);
                       }};
}

// The columns the builder writes for the values of one field per rank (nothing: no value), by name.
std::map<QString, QByteArray> built(const std::vector<std::optional<std::string>>& values)
{
    RankColumnsBuilder builder({u"lstreet"_s});
    for (size_t i = 0; i < values.size(); ++i) {
        const std::optional<std::string_view> value
            = values[i] ? std::optional<std::string_view>(*values[i]) : std::nullopt;
        builder.add(qint64(i) + 1, {value}, qint64(i % 3));
    }
    std::map<QString, QByteArray> columns;
    builder.forEachColumn(
        [&](const QString& field, const NameIndexBuilder::List& list) { columns[field] = list.postings; });
    return columns;
}

} // namespace

class RankColumnsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Numbers follow the values' bytes, as the values table numbers them; an absent value is 0; phones per rank.
    void numbersInCodePointOrder()
    {
        const std::vector<std::optional<std::string>> values {
            "мира", std::nullopt, "ленина", "Мира", "мира", "ёлочная", "ленина"};
        const std::map<QString, QByteArray> columns = built(values);
        RankColumn streets(streamOf(columns.at(u"lstreet"_s)), qint64(values.size()));
        // Byte order: "Мира" (D0 9C) < "ленина" (D0 BB) < "мира" (D0 BC) < "ёлочная" (D1 91).
        const std::vector<quint32> expected {3, 0, 2, 1, 3, 4, 2};
        for (size_t i = 0; i < values.size(); ++i)
            QCOMPARE(streets.at(qint64(i) + 1), expected[i]);
        RankColumn phones(streamOf(columns.at(u"phones"_s)), qint64(values.size()));
        QCOMPARE(phones.at(5), quint32(4 % 3));
    }

    // Hundreds of distinct values take two bytes a number; the set keeps exactly the ranks of wanted numbers,
    // across words of 64 ranks and up to a last rank that ends none of them.
    void setKeepsTheWantedRanks()
    {
        std::vector<std::optional<std::string>> values;
        for (int i = 0; i < 1000; ++i)
            values.push_back(i % 7 == 0 ? std::nullopt : std::optional<std::string>(std::to_string(i % 300 + 1000)));
        const std::map<QString, QByteArray> columns = built(values);
        QCOMPARE(int(columns.at(u"lstreet"_s).at(0)), 2);
        RankColumn column(streamOf(columns.at(u"lstreet"_s)), qint64(values.size()));
        std::vector<unsigned char> wanted(200, 0);
        wanted[1] = wanted[64] = wanted[199] = 1; // the values 1000, 1063 and 1198
        RankSet set(qint64(values.size()));
        set.keepWhere(column, wanted);
        std::vector<qint64> kept;
        set.forEach([&](qint64 rank) { kept.push_back(rank); });
        std::vector<qint64> expected;
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i] && (*values[i] == "1000" || *values[i] == "1063" || *values[i] == "1198"))
                expected.push_back(qint64(i) + 1);
        }
        QVERIFY(expected.size() > 6);
        QCOMPARE(kept, expected);

        RankSet other(qint64(values.size()), false);
        other.add(expected.front());
        other.add(1000);
        set.keepOnly(other);
        kept.clear();
        set.forEach([&](qint64 rank) { kept.push_back(rank); });
        QCOMPARE(kept, std::vector<qint64> {expected.front()});
        QVERIFY_THROWS_EXCEPTION(Error, other.add(1001));
        QVERIFY_THROWS_EXCEPTION(Error, other.add(0));
    }

    void damagedColumns_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("rows");
        QTest::newRow("no width") << QByteArray() << qint64(0);
        QTest::newRow("a width of three") << QByteArray("\x03\x01\x02\x03", 4) << qint64(1);
        QTest::newRow("fewer numbers than rows") << QByteArray("\x02\x01\x00", 3) << qint64(2);
        QTest::newRow("more numbers than rows") << QByteArray("\x01\x01\x02\x03", 4) << qint64(2);
    }

    void damagedColumns()
    {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, rows);
        QVERIFY_THROWS_EXCEPTION(Error, RankColumn(streamOf(stored), rows));
    }
};

QTEST_GUILESS_MAIN(RankColumnsTest)
#include "tst_rank_columns.moc"
