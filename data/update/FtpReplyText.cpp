/*
 * Decoding keeps whatever characters the bytes stand for. Stripping and masking happen only in
 * ftpTextToShow, so decoded text has to pass through it before anyone sees it.
 */
#include "data/update/FtpReplyText.h"

#include "data/Cp1251.h"

#include <QStringDecoder>

namespace dirdesk {

namespace {

const QString kMask = QStringLiteral("***");

bool keepForShow(QChar c)
{
    // Single UTF-16 units are judged here; surrogates fall to the default, so pairs stay whole.
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

// Without the characters that are not shown; line breaks and tabs as the caller wants them.
QString visible(QStringView text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') && keepLineBreaks)
            out += c;
        else if (c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
        else if (keepForShow(c))
            out += c;
    }
    return out;
}

} // namespace

QString decodeFtpLine(QByteArrayView line)
{
    // Stateless makes a sequence cut off at the end of the line an error, which sends the line to
    // the fallback below.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(line.size());
    for (const char byte : line) {
        const char16_t c = cp1251ToUnicode(static_cast<unsigned char>(byte));
        text += c ? QChar(c) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString ftpTextToShow(QStringView text, QStringView password)
{
    // Stripping comes before masking: "se\x01cret" must become "secret" before the password can
    // match.
    QString shown = visible(text, true);
    // Replacing an empty string would put the mask between all characters.
    if (password.isEmpty())
        return shown;
    shown.replace(password.toString(), kMask);
    // A password with characters that are not shown appears without them.
    const QString bare = visible(password, false);
    // The password "a\tb" stands in the shown text as "a b", which only this second pass finds.
    if (!bare.isEmpty() && bare != password)
        shown.replace(bare, kMask);
    return shown;
}

} // namespace dirdesk
