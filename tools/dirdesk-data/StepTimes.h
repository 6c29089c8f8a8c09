#pragma once
// Where the time of building a table's search structures went, step by step, for one line after the build:
// a supporter who finds a load slow sees which step took it.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace dirdesk::tooling {

class StepTimes {
public:
    StepTimes() { m_total.start(); }

    // The builder begins a step; the one before ends.
    void begin(const char* step)
    {
        close();
        m_current = QString::fromLatin1(step);
        m_step.start();
    }

    // "search structures 12.3 s (search table 2.1 s, indexes 4.0 s, ...)"; ends the last step.
    QString report()
    {
        close();
        return QStringLiteral("search structures %1 s (%2)")
            .arg(seconds(m_total.elapsed()), m_done.join(QStringLiteral(", ")));
    }

private:
    static QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 1); }
    void close()
    {
        if (!m_current.isEmpty())
            m_done << m_current + QLatin1Char(' ') + seconds(m_step.elapsed()) + QStringLiteral(" s");
        m_current.clear();
    }

    QElapsedTimer m_total;
    QElapsedTimer m_step;
    QString m_current;
    QStringList m_done;
};

} // namespace dirdesk::tooling
