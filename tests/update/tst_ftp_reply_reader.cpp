// How the control connection's bytes become replies, whatever the slicing, and how a SIZE reply is read.

#include "data/Error.h"
#include "data/update/FtpReplyReader.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

namespace {

// What one run of the reader produced. Replies finished before an error stay in the lists next to
// its text.
struct Outcome {
    QList<int> codes;
    QStringList texts;
    QString error;
};

// Feeds the input in slices of the given size and takes every reply that completes.
Outcome read(const QByteArray& input, qsizetype slice)
{
    // Declared outside the try block, so replies collected before a throw survive it; the row
    // "garbage after a reply" expects 220 and an error together.
    Outcome outcome;
    FtpReplyReader reader;
    try {
        // The last slice may be shorter: the 11 bytes of "220 ready\r\n" in slices of 7 arrive as
        // 7 and 4. Without the min, sliced() would reach past the end.
        for (qsizetype at = 0; at < input.size(); at += slice) {
            reader.append(QByteArrayView(input).sliced(at, std::min(slice, input.size() - at)));
            // One slice can complete several replies, so the reader is drained before it gets more
            // bytes.
            while (std::optional<FtpReply> reply = reader.next()) {
                outcome.codes << reply->code;
                outcome.texts << reply->text;
            }
        }
    } catch (const Error& e) {
        outcome.error = e.text();
    }
    return outcome;
}

// Builds one valid multi-line reply a little longer than asked. Filler lines are 102 bytes each,
// so 60 * 1024 gives 11 + 603 * 102 + 9 = 61526 bytes, still below 65536, while 70 * 1024 goes
// beyond it.
QByteArray multiLineOf(qsizetype bytes)
{
    QByteArray reply = "220-start\r\n";
    while (reply.size() < bytes)
        reply += "220-" + QByteArray(96, 'y') + "\r\n";
    return reply + "220 end\r\n";
}

} // namespace

class FtpReplyReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs replies() once for each row made here, matching the two by the _data suffix.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("error"); // a part of the error text; empty: none

        QTest::newRow("single line") << QByteArray("220 ready\r\n") << QList<int> {220} << QStringList {u"ready"_s}
                                     << QString();
        // A code with nothing after it is a complete reply with empty text, not an error.
        QTest::newRow("code alone") << QByteArray("200\r\n") << QList<int> {200} << QStringList {QString()}
                                    << QString();
        QTest::newRow("LF alone ends a line")
            << QByteArray("220 ready\n") << QList<int> {220} << QStringList {u"ready"_s} << QString();
        // The code is looked for after trimming, so indentation does not hide it.
        QTest::newRow("blanks trimmed") << QByteArray("  \t220 ready  \r\n") << QList<int> {220}
                                        << QStringList {u"ready"_s} << QString();
        // Blank lines are dropped inside a reply as well: the row "multi-line, lines without code"
        // has one before its last line and gets no empty line in its text.
        QTest::newRow("blank lines skipped")
            << QByteArray("\r\n   \r\n220 ready\r\n") << QList<int> {220} << QStringList {u"ready"_s} << QString();
        // Fed in one piece, this fails if the caller takes only one reply for each append.
        QTest::newRow("two replies in one read")
            << QByteArray("331 Password required\r\n230 Logged in\r\n") << QList<int> {331, 230}
            << QStringList {u"Password required"_s, u"Logged in"_s} << QString();
        // The lines become one text joined by newlines, and the code is reported once.
        QTest::newRow("multi-line") << QByteArray("220-Welcome\r\n220-second\r\n220 ready\r\n") << QList<int> {220}
                                    << QStringList {u"Welcome\nsecond\nready"_s} << QString();
        // Every line gives up its first four characters, with or without a code in front.
        QTest::newRow("multi-line, lines without code")
            << QByteArray("230-Hello\r\n    plain text\r\n\r\n230 in\r\n") << QList<int> {230}
            << QStringList {u"Hello\nn text\nin"_s} << QString();
        // Only the opening code without a dash closes the reply. "221 b" is ordinary text here and
        // loses its first four characters like the rest.
        QTest::newRow("other code does not end it")
            << QByteArray("220-a\r\n221 b\r\n220 c\r\n") << QList<int> {220} << QStringList {u"a\nb\nc"_s} << QString();
        QTest::newRow("code and dash does not end it")
            << QByteArray("220-a\r\n220-b\r\n220 c\r\n") << QList<int> {220} << QStringList {u"a\nb\nc"_s} << QString();
        // The closing line adds its empty text too, which is why the result ends in a newline.
        QTest::newRow("bare code ends it")
            << QByteArray("220-a\r\n220 \r\n") << QList<int> {220} << QStringList {u"a\n"_s} << QString();
        // Slices of one byte split each Cyrillic letter, so decoding must wait for the complete
        // line.
        QTest::newRow("UTF-8 text") << QByteArray("550 Файл не найден\r\n") << QList<int> {550}
                                    << QStringList {u"Файл не найден"_s} << QString();
        // Input that just stops is no error for the reader: it reports nothing and waits for more.
        QTest::newRow("unfinished line") << QByteArray("220 rea") << QList<int> {} << QStringList {} << QString();
        QTest::newRow("unfinished multi-line")
            << QByteArray("220-a\r\n220-b\r\n") << QList<int> {} << QStringList {} << QString();
        // 4 + 4092 is exactly 4096, so the line end does not count. In one-byte slices the CR
        // arrives before the LF, and those 4097 pending bytes must not be refused.
        QTest::newRow("longest line") << "220 " + QByteArray(4092, 'x') + "\r\n"
                                      << QList<int> {220} << QStringList {QString(4092, u'x')} << QString();

        QTest::newRow("no code") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << QList<int> {} << QStringList {}
                                 << u"не ответ по протоколу FTP"_s;
        QTest::newRow("short code") << QByteArray("22\r\n") << QList<int> {} << QStringList {}
                                    << u"не ответ по протоколу FTP"_s;
        // The finished reply is handed out first; the error comes only when the bad line is
        // reached.
        QTest::newRow("garbage after a reply") << QByteArray("220 ok\r\n\x01\x02\x03\r\n") << QList<int> {220}
                                               << QStringList {u"ok"_s} << u"не ответ по протоколу FTP"_s;
        // One byte more than in "longest line": 4 + 4093 = 4097.
        QTest::newRow("line too long") << "220 " + QByteArray(4093, 'x') + "\r\n"
                                       << QList<int> {} << QStringList {} << u"длиннее 4096 байт"_s;
        // Refused before its end arrives: a line that never ends must not be waited for.
        QTest::newRow("unfinished line too long")
            << QByteArray(5000, 'x') << QList<int> {} << QStringList {} << u"длиннее 4096 байт"_s;
        QTest::newRow("reply too long") << multiLineOf(70 * 1024) << QList<int> {} << QStringList {}
                                        << u"длиннее 65536 байт"_s;
        // The line feeds form no reply, yet they use up the same allowance. Otherwise a stream of
        // blank lines would never reach a bound.
        QTest::newRow("blank lines count too") << QByteArray(70 * 1024, '\n') + "220 ok\r\n"
                                               << QList<int> {} << QStringList {} << u"длиннее 65536 байт"_s;
        // Texts stay empty although a reply is expected, which tells replies() not to compare
        // them.
        QTest::newRow("long reply within bounds")
            << multiLineOf(60 * 1024) << QList<int> {220} << QStringList {} << QString();
    }

    void replies()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, texts);
        QFETCH(QString, error);

        // The first size passes the whole input at once; 1 and 7 break lines, CR LF pairs and
        // letters apart; 8192 divides only the long inputs.
        for (qsizetype slice : {input.size() + 1, qsizetype(1), qsizetype(7), qsizetype(8192)}) {
            const Outcome outcome = read(input, slice);
            QCOMPARE(outcome.codes, codes);
            // Empty texts next to expected codes mean "not checked"; with no codes expected, the
            // texts must be empty as well.
            if (!texts.isEmpty() || codes.isEmpty())
                QCOMPARE(outcome.texts, texts);
            if (error.isEmpty())
                QCOMPARE(outcome.error, QString());
            else
                QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
        }
    }

    // Rows for sizes(). -1 stands for "no usable size" and is distinct from 0, a valid size of an
    // empty file.
    void sizes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("size");

        QTest::newRow("plain") << 213 << u"48128"_s << qint64(48128);
        QTest::newRow("zero") << 213 << u"0"_s << qint64(0);
        // A single word may precede the number; "two words before" shows that a second one is
        // refused.
        QTest::newRow("text before") << 213 << u"size 48128"_s << qint64(48128);
        QTest::newRow("blanks and controls around") << 213 << u" \t48128\x01 "_s << qint64(48128);
        // The number has to be the last word, so a unit after it spoils the reply.
        QTest::newRow("text after") << 213 << u"48128 bytes"_s << qint64(-1);
        QTest::newRow("two words before") << 213 << u"file size 48128"_s << qint64(-1);
        QTest::newRow("not a number") << 213 << u"unknown"_s << qint64(-1);
        QTest::newRow("empty") << 213 << QString() << qint64(-1);
        QTest::newRow("hexadecimal") << 213 << u"$BC00"_s << qint64(-1);
        // 5000000000 is above 4294967295, so a 32-bit conversion on the way would show up here.
        QTest::newRow("beyond 32 bits") << 213 << u"5000000000"_s << qint64(5000000000);
        // Twenty digits exceed the largest qint64, 9223372036854775807; the answer is -1, not a
        // wrapped number.
        QTest::newRow("beyond 64 bits") << 213 << u"99999999999999999999"_s << qint64(-1);
        // The text alone would read as a size, but the code decides first.
        QTest::newRow("not 213") << 550 << u"48128"_s << qint64(-1);
    }

    void sizes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(qint64, size);
        QCOMPARE(ftpSizeFromReply(FtpReply {code, text}), size);
    }
};

QTEST_GUILESS_MAIN(FtpReplyReaderTest)
#include "tst_ftp_reply_reader.moc"
