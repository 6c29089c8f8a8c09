/*
 * Draws one step at a time, redrawing its line after a carriage return. begin sets the state,
 * update calls draw once the count reaches m_nextDraw, and end closes the line; begin, note and
 * the destructor end a step still active.
 */
#include "tools/dirdesk-data/Progress.h"

#include <unistd.h>

namespace dirdesk::tooling {

Progress::~Progress()
{
    if (m_active)
        end();
}

Progress Progress::forTerminal(FILE* out)
{
    return Progress(out, isatty(fileno(out)) == 1);
}

void Progress::begin(const QString& label, qint64 total)
{
    if (m_active)
        end();
    m_label = label;
    m_total = total;
    m_done = 0;
    m_nextDraw = 0;
    m_active = true;
    m_clock.start();
    if (m_enabled)
        draw(0);
}

void Progress::end()
{
    if (!m_active)
        return;
    if (m_enabled) {
        draw(m_total > 0 ? m_total : m_done);
        std::fprintf(m_out, "  %.1f s\n", double(m_clock.elapsed()) / 1000.0);
        std::fflush(m_out);
    }
    m_active = false;
}

void Progress::note(const QString& line)
{
    if (m_active)
        end();
    std::fprintf(m_out, "  %s\n", line.toUtf8().constData());
    std::fflush(m_out);
}

void Progress::draw(qint64 done)
{
    m_done = done;
    const QByteArray label = m_label.toUtf8();
    if (m_total > 0) {
        constexpr int width = 30;
        // Counts above the total are held at 100%. With 250 of 1000 done, 7 of the 30 cells are
        // filled, the text says 25% and the next drawing waits for 255.
        const qint64 clamped = done < m_total ? done : m_total;
        const int filled = int(clamped * width / m_total);
        char bar[width + 1];
        for (int i = 0; i < width; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[width] = '\0';
        std::fprintf(m_out, "\r%-16s [%s] %3d%%", label.constData(), bar, int(clamped * 100 / m_total));
        const qint64 step = m_total / 200;
        m_nextDraw = done + (step > 0 ? step : 1);
    } else {
        std::fprintf(m_out, "\r%-16s %lld", label.constData(), static_cast<long long>(done));
        // With no total to divide, the count is redrawn every 10000 units.
        m_nextDraw = done + 10000;
    }
    std::fflush(m_out);
}

} // namespace dirdesk::tooling
