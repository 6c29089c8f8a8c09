#pragma once
// A one-line progress bar for the long steps of the support tool. It draws only on a terminal, so scripts and
// logs that capture stderr get the messages and no control characters.

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace dirdesk::tooling {

class Progress {
public:
    Progress(FILE* out, bool enabled) : m_out(out), m_enabled(enabled) { }
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Enabled when out is a terminal.
    static Progress forTerminal(FILE* out);

    bool enabled() const { return m_enabled; }

    // A step of total units (0: unknown, only the label and the count are shown).
    void begin(const QString& label, qint64 total);
    // Cheap enough to call for every row: it draws at most every 1/200 of the total.
    void update(qint64 done)
    {
        if (m_enabled && done >= m_nextDraw)
            draw(done);
    }
    // Draws the step as finished and moves to a new line.
    void end();
    // A line of its own, terminal or not: what a log of the load should keep.
    void note(const QString& line);

private:
    void draw(qint64 done);

    FILE* m_out;
    bool m_enabled;
    bool m_active = false;
    QString m_label;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_nextDraw = 0;
    QElapsedTimer m_clock;
};

} // namespace dirdesk::tooling
