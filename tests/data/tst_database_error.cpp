// An engine's failure, from whichever layer it comes (statement, planner, posting lists), reads the same to the
// operator: a cancelled statement asks for the search again, anything else is a database error.

#include "data/SqlExecution.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

class DatabaseErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("text");
        const QString retry = u"Сервер базы данных прервал поиск (запрос отменён или превысил отведённое время); "
                              "повторите поиск. Ответ сервера: "_s;
        QTest::newRow("statement timeout")
            << u"ERROR:  canceling statement due to statement timeout\n"_s << u"57014"_s << QString()
            << retry + u"ERROR:  canceling statement due to statement timeout"_s;
        QTest::newRow("other failure") << u"ERROR:  relation \"x\" does not exist"_s << u"42P01"_s << QString()
                                       << u"Ошибка базы данных: ERROR:  relation \"x\" does not exist"_s;
        QTest::newRow("driver words added") << u"disk I/O error"_s << QString() << u"Unable to fetch row"_s
                                            << u"Ошибка базы данных: disk I/O error (Unable to fetch row)"_s;
        QTest::newRow("driver words said already")
            << u"Unable to fetch row: x"_s << QString() << u"Unable to fetch row"_s
            << u"Ошибка базы данных: Unable to fetch row: x"_s;
    }

    void texts()
    {
        QFETCH(QString, engine);
        QFETCH(QString, state);
        QFETCH(QString, driver);
        QFETCH(QString, text);
        QCOMPARE(QString::fromUtf8(databaseError(engine, state, driver).what()), text);
        // The same through a QSqlError, as the planner and the engines pass it on.
        QCOMPARE(
            QString::fromUtf8(databaseError(QSqlError(driver, engine, QSqlError::StatementError, state)).what()), text);
    }
};

QTEST_GUILESS_MAIN(DatabaseErrorTest)
#include "tst_database_error.moc"
