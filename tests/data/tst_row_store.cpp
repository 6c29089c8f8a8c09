// Rows packed for keeping come back as they went in: every value with its type, nulls of every type apart from
// empty values, and text of any length or content.

#include "data/RowStore.h"

#include <QDate>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

Q_DECLARE_METATYPE(dirdesk::Row)

class RowStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<Row>("row");
        QTest::newRow("a directory row") << Row {u"Иванов Иван Иванович"_s, u"ул. Ленина"_s, u"12"_s, u"0"_s, u"5а"_s,
            u"4212345678"_s, u"Хабаровск"_s, u"!"_s};
        QTest::newRow("null text is not empty text")
            << Row {QVariant(QMetaType(QMetaType::QString)), QVariant(u""_s), QVariant(QMetaType(QMetaType::Int))};
        QTest::newRow("numbers keep their type") << Row {
            QVariant(qlonglong(-9007199254740993LL)), QVariant(int(42)), QVariant(uint(7)), QVariant(qulonglong(1))};
        QTest::newRow("other types") << Row {
            QVariant(2.5), QVariant(QDate(2026, 12, 17)), QVariant(QByteArray("\0x", 2))};
        QTest::newRow("a lone surrogate") << Row {QVariant(QString(QChar(0xD800)) + u"ё"_s)};
        QTest::newRow("text longer than a short length")
            << Row {QVariant(QString(70000, QChar(0x416))), QVariant(u"after"_s)};
        QTest::newRow("no values") << Row {};
        QTest::newRow("an invalid variant") << Row {QVariant(), QVariant(u"x"_s)};
    }

    void roundTrip()
    {
        QFETCH(Row, row);
        RowStore store;
        // Neighbours on both sides, so that a value read past its end shows.
        store.append(Row {u"before"_s});
        store.append(row);
        store.append(Row {QVariant(u"after"_s), QVariant(1)});
        QCOMPARE(store.size(), 3);
        const Row back = store.row(1);
        QCOMPARE(back.size(), row.size());
        for (int c = 0; c < row.size(); ++c) {
            QCOMPARE(back[c].metaType(), row[c].metaType());
            QCOMPARE(back[c].isNull(), row[c].isNull());
            QCOMPARE(back[c], row[c]);
            QCOMPARE(store.value(1, c), row[c]);
        }
        QCOMPARE(store.width(1), int(row.size()));
        QVERIFY(!store.value(1, int(row.size())).isValid());
        QCOMPARE(store.row(2), (Row {QVariant(u"after"_s), QVariant(1)}));
        QCOMPARE(store.row(0), Row {u"before"_s});
    }

    // Many rows fill several blocks; every row stays where it was written.
    void manyRows()
    {
        RowStore store;
        for (int i = 0; i < 60000; ++i)
            store.append(Row {QVariant(QString::number(i).repeated(i % 7 + 1)), QVariant(i)});
        for (int i : {0, 1, 12345, 40000, 59999}) {
            QCOMPARE(store.value(i, 0).toString(), QString::number(i).repeated(i % 7 + 1));
            QCOMPARE(store.value(i, 1).toInt(), i);
        }
        store.clear();
        QVERIFY(store.empty());
    }
};

QTEST_GUILESS_MAIN(RowStoreTest)
#include "tst_row_store.moc"
