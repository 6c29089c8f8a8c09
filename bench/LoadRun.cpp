#include "bench/LoadRun.h"

#include "bench/Timing.h"
#include "data/Directory.h"
#include "data/Error.h"
#include "data/PhoneCursor.h"
#include "data/RowQuery.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>

namespace dirdesk::bench {

namespace {

// One desk: its own connection, searches one after the other as an operator does, without pauses.
class Desk : public QThread {
public:
    Desk(const AliasSettings& alias, const std::vector<MixEntry>& mix, qint64 until, int thinkMs, quint32 seed)
        : m_alias(alias), m_mix(mix), m_until(until), m_thinkMs(thinkMs), m_random(seed)
    {
    }

    std::vector<double> latencies;
    qint64 errors = 0;
    QString firstError;

protected:
    void run() override
    {
        Directory directory(m_alias);
        QElapsedTimer clock;
        clock.start();
        while (QDateTime::currentMSecsSinceEpoch() < m_until) {
            if (m_thinkMs > 0)
                QThread::msleep(m_random.bounded(quint32(2 * m_thinkMs)));
            const MixEntry& entry = m_mix[m_random.bounded(quint32(m_mix.size()))];
            const Edition& edition = Edition::byId(entry.edition);
            ConditionBuilder conditions(edition.patternsFor(entry.window));
            SearchStatements statements;
            std::optional<QString> phone;
            if (entry.window == DirectoryWindow::Persons) {
                statements = buildPersonsSearch(entry.persons, edition, conditions);
            } else {
                const EnterpriseSearch search = buildEnterpriseSearch(entry.enterprise, edition, conditions);
                statements = search.statements;
                if (search.phonePath)
                    phone = search.typedPhone;
            }
            QElapsedTimer timer;
            timer.start();
            try {
                RowQuery rows(directory);
                RowQuery count(directory);
                rows.setStatement(statements.rows);
                rows.open();
                count.setStatement(statements.count);
                count.open();
                if (phone)
                    moveToTypedPhone(rows, *phone);
                latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
            } catch (const Error& error) {
                if (errors++ == 0)
                    firstError = error.text();
            }
        }
    }

private:
    const AliasSettings& m_alias;
    const std::vector<MixEntry>& m_mix;
    qint64 m_until;
    int m_thinkMs;
    QRandomGenerator m_random;
};

} // namespace

LoadResult runLoad(const AliasSettings& alias, const std::vector<MixEntry>& mix, int desks, int seconds, int thinkMs)
{
    LoadResult result;
    result.desks = desks;
    result.thinkMs = thinkMs;
    result.seconds = seconds;
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
    std::vector<std::unique_ptr<Desk>> threads;
    for (int i = 0; i < desks; ++i)
        threads.push_back(std::make_unique<Desk>(alias, mix, until, thinkMs, quint32(1000 + i)));
    for (auto& t : threads)
        t->start();
    std::vector<double> all;
    for (auto& t : threads) {
        t->wait();
        all.insert(all.end(), t->latencies.begin(), t->latencies.end());
        result.errors += t->errors;
        if (result.firstError.isEmpty())
            result.firstError = t->firstError;
    }
    std::sort(all.begin(), all.end());
    result.seconds = seconds;
    result.searches = qint64(all.size());
    result.p50 = percentile(all, 0.50);
    result.p95 = percentile(all, 0.95);
    result.p99 = percentile(all, 0.99);
    return result;
}

} // namespace dirdesk::bench
