// The layout rule of the key handlers and the translation between X server layouts and layout names.

#include "input/LayoutNames.h"
#include "input/LayoutRule.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

namespace {

// A layout whose name the test sets; it remembers what it was asked to activate.
class ScriptedLayout final : public KeyboardLayout {
public:
    explicit ScriptedLayout(QString name) : m_name(std::move(name)) { }
    QString activeLayoutName() const override { return m_name; }
    // Only records the request; the active name stays as it was set. The list therefore shows how
    // often a switch was asked for as well as which name was passed.
    void activate(const QString& name) override { activated.append(name); }
    QStringList activated;

private:
    QString m_name;
};

} // namespace

// Each table feeds one step between the X server's configuration strings and the switch to
// Russian: parsing the layouts, naming one of them, finding a group by name, and deciding whether
// to switch. These steps work on plain strings, so they are checked without a server.
class LayoutRuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("switches");

        QTest::newRow("US English") << u"00000409"_s << true;
        // The other seven characters still have to be 0000409.
        QTest::newRow("first char ignored") << u"a0000409"_s << true;
        // Differs from plain US only in the fourth digit, so comparing just the last four digits
        // would wrongly switch a Dvorak user.
        QTest::newRow("US Dvorak") << u"00010409"_s << false;
        QTest::newRow("German") << u"00000407"_s << false;
        QTest::newRow("Russian") << u"00000419"_s << false;
        QTest::newRow("unknown") << QString() << false;
        // Seven characters that are exactly the tail the rule looks for. Together with the
        // nine-character row below, it shows that the length must be eight; a test on the ending
        // alone would accept both.
        QTest::newRow("short") << u"0000409"_s << false;
        QTest::newRow("one char") << u"0"_s << false;
        QTest::newRow("long") << u"000000409"_s << false;
        QTest::newRow("lower-case elsewhere") << u"0000040c"_s << false;
    }

    void rule()
    {
        QFETCH(QString, active);
        QFETCH(bool, switches);
        QCOMPARE(layoutRuleSwitches(active), switches);

        ScriptedLayout layout(active);
        applyLayoutRule(layout);
        // Comparing the whole list demands exactly one request for the Russian name, or none at
        // all.
        QCOMPARE(layout.activated, switches ? QStringList {u"00000419"_s} : QStringList());
    }

    void names_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("name");

        QTest::newRow("us") << u"us"_s << QString() << u"00000409"_s;
        // The explicit basic variant names the same layout as no variant.
        QTest::newRow("us basic") << u"us"_s << u"basic"_s << u"00000409"_s;
        QTest::newRow("us dvorak") << u"us"_s << u"dvorak"_s << u"00010409"_s;
        QTest::newRow("us intl") << u"us"_s << u"intl"_s << u"00020409"_s;
        QTest::newRow("ru") << u"ru"_s << QString() << u"00000419"_s;
        QTest::newRow("ru typewriter") << u"ru"_s << u"typewriter"_s << u"00010419"_s;
        QTest::newRow("de") << u"de"_s << QString() << u"00000407"_s;
        // Letters in a produced name are upper case, and this comparison is case-sensitive. The
        // lookup by name in group_data is not.
        QTest::newRow("fr") << u"fr"_s << QString() << u"0000040C"_s;
        QTest::newRow("ua") << u"ua"_s << QString() << u"00000422"_s;
        QTest::newRow("by") << u"by"_s << QString() << u"00000423"_s;
        QTest::newRow("kz") << u"kz"_s << QString() << u"0000043F"_s;
        QTest::newRow("gb") << u"gb"_s << QString() << u"00000809"_s;
        // A variant we cannot name must not pass for the basic layout (us colemak is not US English).
        QTest::newRow("us colemak") << u"us"_s << u"colemak"_s << QString();
        QTest::newRow("unknown layout") << u"xx"_s << QString() << QString();
    }

    void names()
    {
        QFETCH(QString, layout);
        QFETCH(QString, variant);
        QFETCH(QString, name);
        QCOMPARE(layoutNameForXkb({layout, variant}), name);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("layouts");
        QTest::addColumn<QString>("variants");
        QTest::addColumn<QList<XkbLayout>>("groups");

        using L = QList<XkbLayout>;
        QTest::newRow("two") << u"us,ru"_s << u","_s << L {{u"us"_s, {}}, {u"ru"_s, {}}};
        QTest::newRow("no variants") << u"us,ru"_s << QString() << L {{u"us"_s, {}}, {u"ru"_s, {}}};
        // Variants pair with layouts by position: dvorak goes to us, and the empty entry after the
        // comma leaves ru plain.
        QTest::newRow("variant list") << u"us,ru"_s << u"dvorak,"_s << L {{u"us"_s, u"dvorak"_s}, {u"ru"_s, {}}};
        // A variant in parentheses must give the same groups as the separate list above.
        QTest::newRow("inline variant") << u"us(dvorak),ru"_s << QString() << L {{u"us"_s, u"dvorak"_s}, {u"ru"_s, {}}};
        // No layouts means no groups, not one group with an empty name, which a plain split of an
        // empty string would give.
        QTest::newRow("empty") << QString() << QString() << L {};
    }

    void parse()
    {
        QFETCH(QString, layouts);
        QFETCH(QString, variants);
        QFETCH(QList<XkbLayout>, groups);
        QCOMPARE(parseXkbLayouts(layouts, variants), groups);
    }

    void group_data()
    {
        QTest::addColumn<QString>("layouts");
        QTest::addColumn<QString>("variants");
        QTest::addColumn<QString>("name");
        // Groups count from 0, so 0 is a real answer and cannot stand for a miss.
        QTest::addColumn<int>("group"); // -1: none

        QTest::newRow("us,ru Russian") << u"us,ru"_s << QString() << u"00000419"_s << 1;
        QTest::newRow("ru,us Russian") << u"ru,us"_s << QString() << u"00000419"_s << 0;
        QTest::newRow("us,ru US") << u"us,ru"_s << QString() << u"00000409"_s << 0;
        QTest::newRow("no Russian") << u"us,de"_s << QString() << u"00000419"_s << -1;
        // The phonetic variant is not the plain 00000419, yet the ru group is still found when no
        // exact match exists.
        QTest::newRow("Russian of another kind") << u"us,ru"_s << u",phonetic"_s << u"00000419"_s << 1;
        // Group 1 is the typewriter variant, named 00010419, and group 2 is plain ru. The exact
        // name wins over the earlier, looser match.
        QTest::newRow("exact preferred") << u"us,ru,ru"_s << u",typewriter,"_s << u"00000419"_s << 2;
        QTest::newRow("lower-case hex") << u"us,fr"_s << QString() << u"0000040c"_s << 1;
        // A server layout code is not accepted in place of an eight-digit name.
        QTest::newRow("not a name") << u"us,ru"_s << QString() << u"ru"_s << -1;
        QTest::newRow("empty name") << u"us,ru"_s << QString() << QString() << -1;
        QTest::newRow("no layouts") << QString() << QString() << u"00000419"_s << -1;
    }

    void group()
    {
        QFETCH(QString, layouts);
        QFETCH(QString, variants);
        QFETCH(QString, name);
        QFETCH(int, group);
        // Goes through the real parser, so an error in parse() shows up here as well.
        const std::optional<int> found = groupForLayoutName(parseXkbLayouts(layouts, variants), name);
        QCOMPARE(found.value_or(-1), group);
    }
};

QTEST_GUILESS_MAIN(LayoutRuleTest)
#include "tst_layout_rule.moc"
