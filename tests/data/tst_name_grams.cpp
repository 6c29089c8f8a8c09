// The posting lists of the name index as the builder writes them and the desk reads them back, the patterns they
// answer, and damaged lists: each is refused with the one error of damaged structures, never read as other rows
// or past its end.

#include "data/Error.h"
#include "data/NameGrams.h"
#include "data/NamePattern.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <limits>
#include <map>

using namespace Qt::StringLiterals;

using namespace dirdesk;

namespace {

QByteArray varints(std::initializer_list<quint64> values)
{
    QByteArray out;
    for (quint64 v : values) {
        while (v >= 0x80) {
            out.append(char(v | 0x80));
            v >>= 7;
        }
        out.append(char(v));
    }
    return out;
}

// A list read from a stream that hands out piece bytes at a time, as an SQLite blob is read.
PostingListReader streamed(const QByteArray& list, qsizetype piece)
{
    ListStream stream;
    stream.size = list.size();
    stream.read = [list](qsizetype offset, char* to, qsizetype n) {
        QVERIFY(offset >= 0 && n > 0 && offset + n <= list.size());
        std::copy_n(list.constData() + offset, n, to);
    };
    return PostingListReader(std::move(stream), piece);
}

// A gram's list as the builder writes it for names: the rank of a name is its place from 1, its phones 1 + rank % 3.
PostingListWriter written(const QStringList& names, const QString& gram)
{
    PostingListWriter list;
    for (qsizetype r = 0; r < names.size(); ++r) {
        std::vector<int> starts;
        for (qsizetype at = names[r].indexOf(gram); at >= 0; at = names[r].indexOf(gram, at + 1))
            starts.push_back(int(at));
        if (!starts.empty())
            list.append({r + 1, 1 + r % 3}, starts);
    }
    return list;
}

// The same read in pieces of piece bytes; nothing when no name holds the gram.
std::optional<PostingListReader> listOf(const QStringList& names, const QString& gram, qsizetype piece)
{
    const PostingListWriter list = written(names, gram);
    if (list.postings.isEmpty())
        return std::nullopt;
    return streamed(list.postings, piece);
}

// The lengths of the names as the name index keeps them, less the last `missing` of them.
LengthSource lengthsOf(const QStringList& names, qsizetype missing = 0)
{
    QByteArray lengths(1, '\0');
    for (const QString& name : names)
        lengths.append(char(std::min<qsizetype>(name.size(), 255)));
    lengths.chop(missing);
    return [lengths]() -> std::optional<ListStream> {
        ListStream stream;
        stream.size = lengths.size();
        stream.read
            = [lengths](qsizetype offset, char* to, qsizetype n) { std::copy_n(lengths.constData() + offset, n, to); };
        return stream;
    };
}

QString ranksOf(const NameMatch& match)
{
    QStringList ranks;
    for (qint64 rank : match.ranks)
        ranks << QString::number(rank);
    return ranks.join(u' ');
}

// The rows matchNames finds for pattern when every list it asks for is list.
QString matched(const QString& pattern, const QByteArray& list)
{
    try {
        const std::optional<NameMatch> match = matchNames(
            pattern, [&](const QString&, bool) -> std::optional<PostingListReader> { return PostingListReader(list); });
        return ranksOf(*match) + u" phones "_s + QString::number(match->phones);
    } catch (const Error& e) {
        return u"error: "_s + e.text();
    }
}

} // namespace

class NameGramsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsReadBack()
    {
        QByteArray pieces;
        appendPositions(pieces, 0, {1, 2}, {0});
        appendPositions(pieces, 1, {300, 1}, {3, 9});
        appendPositions(pieces, 300, {70'000, 5}, {1});
        const PostingList read = decodePostingList(pieces);
        QCOMPARE(read.size(), size_t(3));
        QCOMPARE(read.ranks[2], qint64(70'000));
        QCOMPARE(read.phones[2], qint64(5));
        QCOMPARE(std::vector<int>(read.beginStarts(1), read.endStarts(1)), (std::vector<int> {3, 9}));
        QCOMPARE(matched(u"%ab%"_s, pieces), u"1 300 70000 phones 8"_s);

        QByteArray trigrams;
        appendPositions(trigrams, 0, {4, 1}, {0, 7});
        appendPositions(trigrams, 4, {9, 3}, {2});
        // "abc" at the start of row 4 only.
        QCOMPARE(matched(u"abc%"_s, trigrams), u"4 phones 1"_s);
        QCOMPARE(matched(u"%abc%"_s, trigrams), u"4 9 phones 4"_s);
    }

    // A list read from its stream a few bytes at a time reads the same as the whole list, whichever number a
    // piece ends in; a list cut off in a row is damage, however it is read.
    void listsReadInPieces()
    {
        QByteArray list;
        appendPositions(list, 0, {1, 2}, {0});
        appendPositions(list, 1, {300, 1}, {3, 9, 200});
        appendPositions(list, 300, {70'000, 5}, {1});
        appendPositions(list, 70'000, {5'000'000, 130}, {0, 4});
        const PostingList whole = decodePostingList(list);
        for (qsizetype piece : {1, 2, 3, 5, 64}) {
            const PostingList read = decodePostingList(streamed(list, piece));
            QCOMPARE(read.ranks, whole.ranks);
            QCOMPARE(read.phones, whole.phones);
            QCOMPARE(read.offsets, whole.offsets);
            QCOMPARE(read.starts, whole.starts);
        }
        PostingListReader seeking = streamed(list, 2);
        QVERIFY(seeking.seek(301));
        QCOMPARE(seeking.rank(), qint64(70'000));
        QVERIFY(seeking.seek(5'000'000));
        QCOMPARE(seeking.phones(), qint64(130));
        QVERIFY(!seeking.seek(5'000'001));

        const QByteArray cut = list.left(list.size() - 1);
        for (qsizetype piece : {1, 4, 64})
            QVERIFY_THROWS_EXCEPTION(Error, decodePostingList(streamed(cut, piece)));
    }

    // Names of several short runs are settled by the positions of the letters and pairs alone.
    void shortRunsInOrder_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("exact");
        QTest::newRow("two pairs in order") << u"%ов%на%"_s << u"1 3"_s << true;
        QTest::newRow("pairs that overlap are not in order") << u"%ов%вн%"_s << u"3"_s << true;
        QTest::newRow("the same letter three times") << u"%а%а%а%"_s << u"1"_s << true;
        QTest::newRow("anchored at the start") << u"н%ов%"_s << u"2"_s << true;
        QTest::newRow("a letter that no name holds") << u"%ов%щ%"_s << QString() << true;
        QTest::newRow("a _ fixes the gap") << u"%в_а%"_s << u"3"_s << true;
        QTest::newRow("a _ before the first letter") << u"_е%"_s << u"1"_s << true;
        QTest::newRow("a short run beside a long one leaves candidates") << u"%ова_а%"_s << u"1 3"_s << false;
        QTest::newRow("a _ at the end leaves candidates") << u"%в_а_%"_s << u"1 2 3"_s << false;
        QTest::newRow("an end that must match") << u"%ов%на"_s << u"1 2 3"_s << false;
    }

    void shortRunsInOrder()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, rows);
        QFETCH(bool, exact);
        const QStringList names {u"петрова анна"_s, u"нано овн"_s, u"попова вна"_s};
        const auto source = [&](const QString& gram, bool) { return listOf(names, gram, 3); };
        const std::optional<NameMatch> match = matchNames(pattern, source);
        QVERIFY(match);
        QCOMPARE(ranksOf(*match), rows);
        QCOMPARE(match->exact, exact);
    }

    // Letters wanted after the last run (_ and then %): the lengths of the names settle them, and a name too long
    // for its stored length leaves the rows to be checked.
    void lettersAfterTheLastRun_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("longName"); // a fourth name, of 283 letters, stored as 255
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("exact");
        QTest::newRow("a letter after a pair") << u"%ов_%"_s << false << u"1 2 3"_s << true;
        QTest::newRow("two letters after a pair") << u"%на__%"_s << false << u"2"_s << true;
        QTest::newRow("the last letters") << u"%нн__%"_s << false << QString() << true;
        QTest::newRow("a gap, then a letter after") << u"%в_а_%"_s << false << QString() << true;
        QTest::newRow("anchored, then letters after") << u"п%а___%"_s << false << u"1 3"_s << true;
        // The earliest place of each run leaves the most letters after it.
        QTest::newRow("one letter repeated, then a letter") << u"%а%а_%"_s << false << u"1"_s << true;
        QTest::newRow("a long name, decided within its stored length") << u"%к_%"_s << true << u"4"_s << true;
        QTest::newRow("a long name, decided past its stored length") << u"%ов_%"_s << true << u"1 2 3 4"_s << false;
    }

    void lettersAfterTheLastRun()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, longName);
        QFETCH(QString, rows);
        QFETCH(bool, exact);
        QStringList names {u"петрова анна"_s, u"нано овн"_s, u"попова вна"_s};
        if (longName)
            names << QString(280, u'к') + u"овк"_s;
        const auto source = [&](const QString& gram, bool) { return listOf(names, gram, 2); };
        const std::optional<NameMatch> match
            = matchNames(pattern, source, std::numeric_limits<size_t>::max(), lengthsOf(names));
        QVERIFY(match);
        QCOMPARE(ranksOf(*match), rows);
        QCOMPARE(match->exact, exact);
        // Lengths that stop short of a row are damage.
        if (exact && rows.endsWith(QString::number(names.size()))) {
            try {
                matchNames(pattern, source, std::numeric_limits<size_t>::max(), lengthsOf(names, 1));
                QFAIL("lengths short of a row were read");
            } catch (const Error& e) {
                QVERIFY(e.text().startsWith(u"Поисковые структуры повреждены"_s));
            }
        }
    }

    // How a pattern reads: its prefix for an index range, its runs with the gaps before them, its end.
    void patternsRead_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("prefixOnly");
        QTest::addColumn<QString>("runs"); // each as gap and letters: _ per skipped letter, % for a longer gap
        QTest::addColumn<bool>("openEnd");
        QTest::newRow("prefix") << u"иван%%"_s << u"иван"_s << true << u"иван"_s << true;
        QTest::newRow("prefix and more") << u"ив%ан%"_s << u"ив"_s << false << u"ив %ан"_s << true;
        QTest::newRow("contains") << u"%ив%"_s << QString() << false << u"%ив"_s << true;
        QTest::newRow("a gap of one letter") << u"и_ан%"_s << u"и"_s << false << u"и _ан"_s << true;
        QTest::newRow("one letter, then the name") << u"_ив%"_s << QString() << false << u"_ив"_s << true;
        QTest::newRow("both kinds of gap") << u"%а%_б_%"_s << QString() << false << u"%а %_б"_s << false;
        QTest::newRow("no wildcard") << u"иван"_s << u"иван"_s << false << u"иван"_s << false;
        QTest::newRow("wildcards only") << u"%_%"_s << QString() << false << QString() << false;
    }

    void patternsRead()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, prefix);
        QFETCH(bool, prefixOnly);
        QFETCH(QString, runs);
        QFETCH(bool, openEnd);
        const NamePattern parsed = parseNamePattern(pattern);
        QCOMPARE(parsed.prefix(), prefix);
        QCOMPARE(parsed.prefixOnly(), prefixOnly);
        QStringList read;
        for (const PatternRun& run : parsed.runs) {
            read << (run.anyBefore ? u"%"_s : QString()) + QString(run.skipBefore, u'_')
                    + QString::fromUcs4(reinterpret_cast<const char32_t*>(run.letters.constData()), run.letters.size());
        }
        QCOMPARE(read.join(u' '), runs);
        QCOMPARE(parsed.openEnd(), openEnd);
    }

    void damagedListsAreRefused_data()
    {
        QTest::addColumn<QString>("pattern"); // a piece (two letters) or a trigram (three)
        QTest::addColumn<QByteArray>("list");

        const quint64 huge = quint64(std::numeric_limits<qint64>::max());
        QTest::newRow("ranks that overflow") << u"%ab%"_s << varints({huge, 1, 1, 0, huge, 1, 1, 0});
        QTest::newRow("rank beyond any table") << u"%ab%"_s << varints({quint64(1) << 60, 1, 1, 0});
        QTest::newRow("rank listed twice") << u"%ab%"_s << varints({5, 1, 1, 0, 0, 1, 1, 0});
        QTest::newRow("number longer than 64 bits")
            << u"%ab%"_s << QByteArray(9, char(0xFF)) + QByteArray(1, char(0x7F)) + varints({1});
        QTest::newRow("number without end") << u"%ab%"_s << QByteArray(12, char(0x80));
        QTest::newRow("list cut after a rank") << u"%ab%"_s << varints({5});
        QTest::newRow("absurd phone count") << u"%ab%"_s << varints({5, quint64(1) << 40, 1, 0});
        QTest::newRow("a piece without positions") << u"%ab%"_s << varints({5, 1, 0});
        QTest::newRow("trigram ranks that overflow") << u"%abc%"_s << varints({huge, 1, 1, 0, huge, 1, 1, 0});
        QTest::newRow("more positions than bytes") << u"%abc%"_s << varints({5, 1, 1000, 0});
        QTest::newRow("no positions") << u"%abc%"_s << varints({5, 1, 0});
        QTest::newRow("positions out of order") << u"abcd%"_s << varints({5, 1, 2, 4, 0});
        QTest::newRow("position beyond any name") << u"%abcd%"_s << varints({5, 1, 1, quint64(1) << 40});
        // The same faults where a row is read a word at a time: further rows follow.
        const QByteArray further = varints({1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0});
        QTest::newRow("rank listed twice, rows after") << u"%ab%"_s << varints({5, 1, 1, 0, 0, 1, 1, 0}) + further;
        QTest::newRow("positions out of order, rows after") << u"abcd%"_s << varints({5, 1, 2, 4, 0}) + further;
        QTest::newRow("positions repeated, rows after") << u"abcd%"_s << varints({5, 1, 3, 1, 4, 4}) + further;
        QTest::newRow("positions out of order past a byte, rows after")
            << u"abcd%"_s << varints({5, 1, 2, 200, 100}) + further;
        QTest::newRow("position near the largest int")
            << u"%abcd%"_s << varints({5, 1, 1, quint64(std::numeric_limits<int>::max())});
    }

    // A long list walked in two halves at once finds the rows one walk finds, and those a plain LIKE finds.
    void twoHalvesWalkAsOne_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<int>("walks");
        QTest::newRow("three common letters") << u"%и%а%о%"_s << true << 2;
        QTest::newRow("one letter three times") << u"%а%а%а%"_s << true << 2;
        QTest::newRow("two pairs") << u"%ов%на%"_s << true << 2;
        QTest::newRow("a letter anywhere") << u"%к%"_s << true << 2;
        QTest::newRow("a gap of one letter") << u"%н_р%"_s << true << 2;
        QTest::newRow("anchored") << u"о%а%"_s << true << 2;
        QTest::newRow("a letter after a letter") << u"%о_%"_s << true << 2;
        QTest::newRow("letters after three letters") << u"%и%а%о__%"_s << true << 2;
        // Runs gathered from trigrams are short lists, read whole.
        QTest::newRow("a long run beside short ones") << u"%ова%и%"_s << false << 1;
    }

    void twoHalvesWalkAsOne()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, exact);
        QFETCH(int, walks);
        // Names of a few letters, so that each letter's list holds most rows and runs past a megabyte in all.
        static const QStringList names = [] {
            QStringList made;
            const QString letters = u"аиовнрек "_s;
            quint32 seed = 7;
            for (int r = 0; r < 300'000; ++r) {
                QString name;
                seed = seed * 1103515245u + 12345u;
                const int length = 6 + int(seed >> 16) % 20;
                for (int i = 0; i < length; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    name += letters[int(seed >> 16) % letters.size()];
                }
                made << name;
            }
            return made;
        }();
        std::map<QString, PostingListWriter> lists;
        const auto list = [&](const QString& gram) -> const PostingListWriter& {
            auto [at, fresh] = lists.try_emplace(gram);
            if (fresh)
                at->second = written(names, gram);
            return at->second;
        };
        const auto source = [&](bool withRestarts) {
            return [&, withRestarts](const QString& gram, bool) -> std::optional<PostingListReader> {
                const PostingListWriter& w = list(gram);
                if (w.postings.isEmpty())
                    return std::nullopt;
                PostingListReader reader = streamed(w.postings, 4096);
                if (withRestarts)
                    reader.setRestarts(decodeRestarts(encodeRestarts(w.restarts), w.postings.size()));
                return reader;
            };
        };
        const LengthSource lengthSource = lengthsOf(names);
        QString like;
        for (QChar c : pattern)
            like += c == u'%' ? u".*"_s : c == u'_' ? u"."_s : QRegularExpression::escape(c);
        const QRegularExpression plain(QRegularExpression::anchoredPattern(like));
        std::vector<qint64> expected;
        qint64 phones = 0;
        for (qsizetype r = 0; r < names.size(); ++r) {
            if (plain.match(names[r]).hasMatch()) {
                expected.push_back(r + 1);
                phones += 1 + r % 3;
            }
        }

        const std::optional<NameMatch> one
            = matchNames(pattern, source(false), std::numeric_limits<size_t>::max(), lengthSource);
        const std::optional<NameMatch> two
            = matchNames(pattern, source(true), std::numeric_limits<size_t>::max(), lengthSource);
        QVERIFY(one && two);
        QCOMPARE(one->walks, 1);
        QCOMPARE(two->walks, walks);
        QCOMPARE(two->ranks, one->ranks);
        QCOMPARE(two->rows, one->rows);
        QCOMPARE(two->phones, one->phones);
        QCOMPARE(two->exact, exact);
        if (exact) {
            QCOMPARE(two->ranks, expected);
            QCOMPARE(two->phones, phones);
        } else {
            // Candidates: every row that matches is among them.
            QVERIFY(std::includes(two->ranks.begin(), two->ranks.end(), expected.begin(), expected.end()));
        }
        // Wanting fewer ranks than the rows found keeps only the totals, however the halves fall.
        if (exact && !expected.empty()) {
            const std::optional<NameMatch> few = matchNames(pattern, source(true), expected.size() - 1, lengthSource);
            QVERIFY(!few->ranksKept && few->ranks.empty());
            QCOMPARE(few->rows, qint64(expected.size()));
            const std::optional<NameMatch> all = matchNames(pattern, source(true), expected.size(), lengthSource);
            QVERIFY(all->ranksKept);
            QCOMPARE(all->ranks, expected);
        }
    }

    void damagedRestartsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("restarts");
        QTest::newRow("at the start of the list") << varints({5, 0});
        QTest::newRow("at its end") << varints({5, 100});
        QTest::newRow("beyond its end") << varints({5, 1000});
        QTest::newRow("offsets falling") << varints({5, 50, 1, quint64(-10)});
        QTest::newRow("a rank twice") << varints({5, 50, 0, 10});
        QTest::newRow("a rank beyond any table") << varints({quint64(1) << 60, 50});
        QTest::newRow("cut off in a number") << QByteArray(1, char(0x85));
    }

    void damagedRestartsAreRefused()
    {
        QFETCH(QByteArray, restarts);
        try {
            decodeRestarts(restarts, 100);
            QFAIL("damaged restarts were read");
        } catch (const Error& e) {
            QVERIFY2(e.text().startsWith(u"Поисковые структуры повреждены"_s), qPrintable(e.text()));
        }
    }

    void damagedListsAreRefused()
    {
        QFETCH(QString, pattern);
        QFETCH(QByteArray, list);
        const QString result = matched(pattern, list);
        QVERIFY2(result.startsWith(u"error: Поисковые структуры повреждены"_s), qPrintable(result));
    }
};

QTEST_GUILESS_MAIN(NameGramsTest)
#include "tst_name_grams.moc"
