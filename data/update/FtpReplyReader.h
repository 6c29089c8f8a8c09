#pragma once
// Cuts what an FTP server sends on the control connection into replies (code, single- or multi-line text) with
// hard bounds on line and reply length. It works on bytes only, so it can be fed anything, in any slicing.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace dirdesk {

struct FtpReply {
    int code = 0;
    // Each line of the reply from its fifth character on, the lines joined by '\n'; each line decoded as UTF-8,
    // else Windows-1251, and otherwise as the server sent it (ftpTextToShow makes it fit to show).
    QString text;
};

class FtpReplyReader {
public:
    // A line longer than this (without its CR LF) or a reply longer than this (all its lines with their ends,
    // and the blank lines before it) is refused: a server that sends it is broken or hostile.
    static constexpr qsizetype MaxLineBytes = 4 * 1024;
    static constexpr qsizetype MaxReplyBytes = 64 * 1024;

    void append(QByteArrayView bytes);

    // The password, masked in the excerpts of what the server sent that error texts quote.
    void setSecret(const QString& password) { m_secret = password; }

    // The next complete reply, or nothing while more bytes are needed. Throws Error when the bytes cannot be
    // an FTP reply or break a bound; the reader is of no further use then.
    std::optional<FtpReply> next();

private:
    QByteArray m_pending; // bytes not yet taken as complete lines
    qsizetype m_replyBytes = 0; // bytes taken for the reply in progress
    bool m_inMultiLine = false;
    QString m_codeText; // the three digits that end a multi-line reply
    int m_code = 0;
    QStringList m_lines;
    QString m_secret;
};

// The size a SIZE reply announces: the number after the code 213, or -1 when the reply gives no usable size.
qint64 ftpSizeFromReply(const FtpReply& reply);

} // namespace dirdesk
