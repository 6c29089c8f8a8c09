#include "data/update/FtpReplyReader.h"

#include "data/Error.h"
#include "data/update/FtpReplyText.h"

namespace dirdesk {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A short excerpt of what the server sent, fit to show, for an error text. The password is masked before the
// line is cut, so no part of it is left.
QString excerpt(const QString& line, const QString& secret)
{
    constexpr qsizetype shown = 60;
    const QString whole = ftpTextToShow(line, secret);
    QString text = whole.left(shown);
    if (whole.size() > shown)
        text += QStringLiteral("…");
    return text;
}

} // namespace

void FtpReplyReader::append(QByteArrayView bytes)
{
    m_pending.append(bytes);
}

std::optional<FtpReply> FtpReplyReader::next()
{
    qsizetype start = 0;
    std::optional<FtpReply> done;
    while (!done) {
        const qsizetype end = m_pending.indexOf('\n', start);
        if (end < 0)
            break;
        QByteArrayView raw = QByteArrayView(m_pending).sliced(start, end - start);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.size() > MaxLineBytes) {
            throw Error(QStringLiteral("строка ответа длиннее %1 байт").arg(MaxLineBytes));
        }
        m_replyBytes += end + 1 - start;
        start = end + 1;
        if (m_replyBytes > MaxReplyBytes)
            throw Error(QStringLiteral("ответ длиннее %1 байт").arg(MaxReplyBytes));

        const QString line = decodeFtpLine(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (!m_inMultiLine && m_lines.isEmpty()) {
            if (line.size() < 3 || !isAsciiDigit(line[0]) || !isAsciiDigit(line[1]) || !isAsciiDigit(line[2]))
                throw Error(QStringLiteral("это не ответ по протоколу FTP: «%1»").arg(excerpt(line, m_secret)));
            m_codeText = line.left(3);
            m_code = m_codeText.toInt();
            m_lines << line.mid(4);
            m_inMultiLine = line.size() > 3 && line[3] == QLatin1Char('-');
        } else {
            m_lines << line.mid(4);
            // The closing line is the code and a blank; trimming has taken the blank of a closing line that
            // carries no text, so the bare code closes the reply as well.
            if (line == m_codeText || (line.startsWith(m_codeText) && line.size() > 3 && line[3] == QLatin1Char(' ')))
                m_inMultiLine = false;
        }
        if (!m_inMultiLine) {
            done = FtpReply {m_code, m_lines.join(QLatin1Char('\n'))};
            m_lines.clear();
            m_replyBytes = 0;
        }
    }
    m_pending.remove(0, start);
    // An unfinished line may still get its CR LF; one that cannot fit any more is refused right away.
    if (!done && m_pending.size() > MaxLineBytes + 1)
        throw Error(QStringLiteral("строка ответа длиннее %1 байт").arg(MaxLineBytes));
    return done;
}

qint64 ftpSizeFromReply(const FtpReply& reply)
{
    if (reply.code != 213)
        return -1;
    QStringView text(reply.text);
    while (!text.isEmpty() && text.front().unicode() <= 0x20)
        text = text.sliced(1);
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        text = text.sliced(blank + 1);

    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.sliced(1);
    }
    // More than 18 digits cannot be a file size and would not fit.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

} // namespace dirdesk
