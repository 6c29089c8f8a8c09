// The names' text of the name index: written by the tool, passed over by the desk for any name pattern, with the
// rows and phones that LIKE gives, across the pieces it is read in, its restarts and ranges of ranks; damage is
// refused with the one error of damaged structures.

#include "data/Error.h"
#include "data/NamePattern.h"
#include "data/NameText.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

using namespace dirdesk;

namespace {

std::vector<char32_t> codePoints(const QString& name)
{
    std::vector<char32_t> out;
    for (uint c : name.toUcs4())
        out.push_back(char32_t(c));
    return out;
}

// What LIKE makes of a pattern over a lowered name: % any run, _ any one letter, anything else itself.
QRegularExpression like(const QString& pattern)
{
    QString expression;
    for (uint c : pattern.toUcs4()) {
        if (c == u'%')
            expression += u"(?:.*)"_s;
        else if (c == u'_')
            expression += u"."_s;
        else
            expression += QRegularExpression::escape(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption);
}

// A directory's names in rank order, from 1, and the phones of each; an empty name stands for a rank without one.
struct Names {
    QStringList names;
    std::vector<qint64> phones;
};

// Names as a result order gives them: sorted, so that many share their start with the name before; with names
// longer than the 64 letters a name is compared at once and than the 255 a shared start can count, letters the
// text has no byte for, ranks without a name, and phone counts that need a varint.
Names directory()
{
    const QStringList surnames {u"иванов"_s, u"иванова"_s, u"петров"_s, u"петровская"_s, u"щукин"_s, u"ян"_s,
        u"o'нил"_s, u"құдайбергенов"_s, u"müller"_s, u"ёлкин"_s, u"кузнецов"_s, u"сидорова-кузнецова"_s};
    const QStringList given {u"иван"_s, u"анна"_s, u"пётр"_s, u"яна"_s, u"ирина"_s, u"ян"_s};
    const QStringList patronymics {u"иванович"_s, u"петровна"_s, u"сергеевич"_s, u""_s};
    QStringList names;
    for (const QString& s : surnames) {
        for (const QString& g : given) {
            for (const QString& p : patronymics) {
                // Many names that differ in their last letters only, as a directory's do.
                for (int copy = 0; copy < 240; ++copy)
                    names << (s + u' ' + g + (p.isEmpty() ? QString() : u' ' + p) + u' ' + QString::number(copy * 37));
            }
        }
    }
    const QString longStart = u"ооо «научно-производственное объединение по ремонту и обслуживанию"_s;
    for (int i = 0; i < 40; ++i)
        names << longStart + u" № "_s + QString::number(i) + u" имени иванова"_s;
    names << QString(300, u'а') << QString(300, u'а') + u'б' << QString(280, u'а') + u" ян"_s;
    names << u"λάμδα иванов"_s << u"ян 😀 иванов"_s;
    std::sort(names.begin(), names.end());
    Names d;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i % 97 == 5)
            d.names << QString();
        d.names << names[i];
    }
    for (qsizetype i = 0; i < d.names.size(); ++i)
        d.phones.push_back(i % 11 == 0 ? 0 : i % 13 == 0 ? 14 + i % 300 : 1);
    return d;
}

NameTextWriter written(const Names& d)
{
    NameTextWriter writer;
    for (qsizetype i = 0; i < d.names.size(); ++i) {
        if (!d.names[i].isEmpty())
            writer.append(i + 1, codePoints(d.names[i]), d.phones[size_t(i)]);
    }
    return writer;
}

NameTextSource sourceOf(const QByteArray& text, const std::vector<ListRestart>& restarts)
{
    return [text, restarts]() -> std::optional<StoredNameText> {
        StoredNameText stored;
        stored.restarts = restarts;
        stored.stream.size = text.size();
        stored.stream.read = [text](qsizetype offset, char* to, qsizetype n) {
            if (offset < 0 || n <= 0 || offset + n > text.size())
                throw Error(u"read outside the text"_s);
            std::copy_n(text.constData() + offset, n, to);
        };
        return stored;
    };
}

struct Expected {
    std::vector<qint64> ranks;
    qint64 phones = 0;
};

Expected expected(const Names& d, const QString& pattern, const std::vector<RankRange>& ranges = {})
{
    Expected e;
    const QRegularExpression matches = like(pattern);
    for (qsizetype i = 0; i < d.names.size(); ++i) {
        const qint64 rank = i + 1;
        const bool inRanges = ranges.empty() || std::any_of(ranges.begin(), ranges.end(), [&](const RankRange& r) {
            return rank >= r.begin && rank < r.end;
        });
        if (inRanges && !d.names[i].isEmpty() && matches.match(d.names[i]).hasMatch()) {
            e.ranks.push_back(rank);
            e.phones += d.phones[size_t(i)];
        }
    }
    return e;
}

NameMatch passed(const NameTextSource& source, const QString& pattern, const std::vector<RankRange>& ranges = {},
    size_t keep = std::numeric_limits<size_t>::max())
{
    const std::optional<NameTextPattern> compiled = NameTextPattern::compile(parseNamePattern(pattern));
    if (!compiled)
        throw Error(u"the pattern has no text form"_s);
    NameTextPass pass;
    pass.keepRanks = keep;
    pass.ranges = ranges;
    return scanNameText(*compiled, source, pass);
}

} // namespace

class NameTextTest : public QObject {
    Q_OBJECT

private:
    Names m_names = directory();
    NameTextWriter m_writer = written(m_names);

private Q_SLOTS:
    void initTestCase()
    {
        // Long enough for restarts and two passes, and far shorter than the names themselves.
        QVERIFY2(m_writer.restarts.size() >= 4,
            qPrintable(u"%1 names, %2 bytes"_s.arg(m_names.names.size()).arg(m_writer.text.size())));
        QVERIFY(m_writer.text.size() * 2 < m_names.names.join(QString()).toUtf8().size());
    }

    void patterns_data()
    {
        QTest::addColumn<QString>("pattern");
        for (const char* p : {"%а%о%е%и%", "%ов%на%", "%ович%", "%ов%ович%", "%щук%а%", "_о_а%", "_ван%", "иван%",
                 "%ов_%", "%а__%", "%ян%", "%ан%ан%", "%а%а%а%", "%'н%", "%№ 3_ %", "%№ 3%ов%", "%иванова%", "%б%",
                 "%а%б", "%ян", "иванов", "%иванов _", "%ян_", "%кузнецов%кузнецова%", "%ер%ов %", "%a%"}) {
            QTest::newRow(p) << QString::fromUtf8(p);
        }
    }

    // Every pattern finds the rows and phones LIKE gives, over the whole table on two threads, over a few ranges,
    // and from a text that has no restarts.
    void patterns()
    {
        QFETCH(QString, pattern);
        const NameTextSource source = sourceOf(m_writer.text, m_writer.restarts);
        const Expected whole = expected(m_names, pattern);
        const NameMatch match = passed(source, pattern);
        QCOMPARE(match.walks, 2);
        QVERIFY(match.exact && match.ranksKept);
        QCOMPARE(match.ranks, whole.ranks);
        QCOMPARE(match.rows, qint64(whole.ranks.size()));
        QCOMPARE(match.phones, whole.phones);

        const qint64 n = m_names.names.size();
        const std::vector<RankRange> ranges {{1, 3}, {n / 3, n / 3 + 500}, {n / 2, n / 2 + 1}, {n - 50, n + 10}};
        const Expected inRanges = expected(m_names, pattern, ranges);
        const NameMatch ranged = passed(source, pattern, ranges);
        QCOMPARE(ranged.ranks, inRanges.ranks);
        QCOMPARE(ranged.phones, inRanges.phones);

        const NameMatch oneWalk = passed(sourceOf(m_writer.text, {}), pattern);
        QCOMPARE(oneWalk.walks, 1);
        QCOMPARE(oneWalk.ranks, whole.ranks);
    }

    // A pattern with a letter the text has no byte for is left to the lists; _ matches such a letter.
    void lettersWithoutAByte()
    {
        QVERIFY(!NameTextPattern::compile(parseNamePattern(u"%λ%"_s)));
        QVERIFY(!NameTextPattern::compile(parseNamePattern(u"%құд%"_s)));
        QVERIFY(!NameTextPattern::compile(parseNamePattern(u"%%"_s)));
        const NameTextSource source = sourceOf(m_writer.text, m_writer.restarts);
        for (const QString& pattern : {u"ян _ иванов%"_s, u"_____ иванов%"_s, u"%_ller%"_s, u"%__дай%"_s}) {
            const Expected e = expected(m_names, pattern);
            QVERIFY2(!e.ranks.empty(), qPrintable(pattern));
            QCOMPARE(passed(source, pattern).ranks, e.ranks);
        }
    }

    // More rows than the caller keeps ranks of: only their numbers, exact.
    void manyRowsKeepTheirNumbers()
    {
        const Expected e = expected(m_names, u"%а%"_s);
        const NameMatch match = passed(sourceOf(m_writer.text, m_writer.restarts), u"%а%"_s, {}, 100);
        QVERIFY(!match.ranksKept);
        QVERIFY(match.ranks.empty());
        QCOMPARE(match.rows, qint64(e.ranks.size()));
        QCOMPARE(match.phones, e.phones);
    }

    void writerRefusesRanksOutOfOrder()
    {
        NameTextWriter writer;
        writer.append(5, codePoints(u"ян"_s), 1);
        QVERIFY_THROWS_EXCEPTION(Error, writer.append(5, codePoints(u"ян"_s), 1));
        QVERIFY_THROWS_EXCEPTION(Error, writer.append(6, codePoints(u"ян"_s), -1));
    }

    // A text cut off in a name, or a name that claims more shared letters than the name before had, is damage.
    void damagedText_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray whole = m_writer.text;
        QTest::newRow("cut in the last name") << whole.left(whole.size() - 2);
        QTest::newRow("cut in a varint of phones") << QByteArray("\x00\x90\x0F\x85", 4);
        QByteArray shared = whole;
        shared[0] = char(3); // the first name shares letters with none
        QTest::newRow("shares more than there was") << shared;
    }

    void damagedText()
    {
        QFETCH(QByteArray, text);
        try {
            passed(sourceOf(text, {}), u"%а%"_s);
            QFAIL("a damaged text was read");
        } catch (const Error& e) {
            QVERIFY2(e.text().startsWith(u"Поисковые структуры повреждены"_s), qPrintable(e.text()));
        }
    }
};

QTEST_GUILESS_MAIN(NameTextTest)
#include "tst_name_text.moc"
