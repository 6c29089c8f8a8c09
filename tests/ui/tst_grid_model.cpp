// The result grid's model: it reads rows only as far as they are asked for, follows the query through open,
// cursor moves past the rows read and close, and shows the columns with their titles and alignments.

#include "data/Directory.h"
#include "data/GridModel.h"
#include "search/DirectorySearch.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using namespace dirdesk::test;

class GridModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Directory> m_directory;
    static constexpr int kRows = 1000;

    QList<GridColumn> columns() const
    {
        return {{u"hidden"_s, u"!"_s, Qt::AlignHCenter, Qt::AlignHCenter},
            {u"NAME"_s, u"Абонент"_s, Qt::AlignHCenter, Qt::AlignLeft},
            {u"phone"_s, u"Телефон"_s, Qt::AlignLeft, Qt::AlignRight}};
    }

    Statement allPersons() const
    {
        ConditionBuilder conditions(PatternVariant::SingleDot);
        return buildPersonsSearch({}, Edition::a(), conditions).rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DirectoryRows rows;
        for (int i = 0; i < kRows; ++i) {
            rows.persons.push_back({i % 7 == 0 ? QVariant(u"!"_s) : null(),
                QStringLiteral("Абонент %1").arg(i, 4, 10, QLatin1Char('0')), u"Мира"_s, u"1"_s, u"0"_s, u"2"_s,
                i == 1 ? null() : QVariant(QString::number(100000 + i)), u"Амурск"_s});
        }
        writeSqliteDirectory(m_dir.path(), rows);
        m_directory = std::make_unique<Directory>(sqliteAlias(m_dir.path()));
    }

    void readsLazily()
    {
        RowQuery query(*m_directory);
        GridModel model(query, columns());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 3);

        query.setStatement(allPersons());
        query.open();
        QVERIFY(model.rowCount() > 0);
        QVERIFY(model.rowCount() < kRows);
        QVERIFY(model.canFetchMore(QModelIndex()));
        const int first = model.rowCount();
        model.fetchMore(QModelIndex());
        QVERIFY(model.rowCount() > first);

        // The cursor stepping beyond the rows read brings them into the grid as well.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        const int target = model.rowCount() + 10;
        while (query.currentRow() < target && !query.atEnd())
            query.next();
        QCOMPARE(query.currentRow(), target);
        QVERIFY(!inserted.isEmpty());
        QVERIFY(model.rowCount() > query.currentRow());

        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), kRows);

        query.close();
        QCOMPARE(model.rowCount(), 0);
    }

    void keepsModelContract()
    {
        RowQuery query(*m_directory);
        GridModel model(query, columns());
        query.setStatement(allPersons());
        query.open();
        // Attached after the open: the tester fetches more rows while it checks a reset, which it then
        // takes for an insertion inside the reset.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        query.first();
        query.next();
        query.close();
        QCOMPARE(model.rowCount(), 0);
    }

    void showsValuesAndTitles()
    {
        RowQuery query(*m_directory);
        GridModel model(query, columns());
        query.setStatement(allPersons());
        query.open();
        QCOMPARE(model.data(model.index(0, 0)).toString(), u"!"_s);
        QCOMPARE(model.data(model.index(0, 1)).toString(), u"Абонент 0000"_s);
        QCOMPARE(model.data(model.index(0, 2)).toString(), u"100000"_s);
        // An absent value is an empty cell.
        QCOMPARE(model.data(model.index(1, 0)).toString(), QString());
        QCOMPARE(model.data(model.index(1, 2)).toString(), QString());
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Абонент"_s);
        QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        // The row indicator marks the current row only, and follows it.
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), currentRowMark());
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QString());
        query.next();
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString());
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), currentRowMark());
    }
};

QTEST_GUILESS_MAIN(GridModelTest)
#include "tst_grid_model.moc"
