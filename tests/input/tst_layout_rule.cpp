// The layout rule of the key handlers and the translation between X server layouts and layout names.

#include "input/LayoutNames.h"
#include "input/LayoutRule.h"

#include <QTest>

using namespace dirdesk;

namespace {

// A layout whose name the test sets; it remembers what it was asked to activate.
class ScriptedLayout final : public KeyboardLayout {
public:
    explicit ScriptedLayout(QString name) : m_name(std::move(name)) { }
    QString activeLayoutName() const override { return m_name; }
    void activate(const QString& name) override { activated.append(name); }
    QStringList activated;

private:
    QString m_name;
};

} // namespace

class LayoutRuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("switches");

        QTest::newRow("US English") << u"00000409"_qs << true;
        QTest::newRow("first char ignored") << u"a0000409"_qs << true;
        QTest::newRow("US Dvorak") << u"00010409"_qs << false;
        QTest::newRow("German") << u"00000407"_qs << false;
        QTest::newRow("Russian") << u"00000419"_qs << false;
        QTest::newRow("unknown") << QString() << false;
        QTest::newRow("short") << u"0000409"_qs << false;
        QTest::newRow("one char") << u"0"_qs << false;
        QTest::newRow("long") << u"000000409"_qs << false;
        QTest::newRow("lower-case elsewhere") << u"0000040c"_qs << false;
    }

    void rule()
    {
        QFETCH(QString, active);
        QFETCH(bool, switches);
        QCOMPARE(layoutRuleSwitches(active), switches);

        ScriptedLayout layout(active);
        applyLayoutRule(layout);
        QCOMPARE(layout.activated, switches ? QStringList {u"00000419"_qs} : QStringList());
    }

    void names_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("name");

        QTest::newRow("us") << u"us"_qs << QString() << u"00000409"_qs;
        QTest::newRow("us basic") << u"us"_qs << u"basic"_qs << u"00000409"_qs;
        QTest::newRow("us dvorak") << u"us"_qs << u"dvorak"_qs << u"00010409"_qs;
        QTest::newRow("us intl") << u"us"_qs << u"intl"_qs << u"00020409"_qs;
        QTest::newRow("ru") << u"ru"_qs << QString() << u"00000419"_qs;
        QTest::newRow("ru typewriter") << u"ru"_qs << u"typewriter"_qs << u"00010419"_qs;
        QTest::newRow("de") << u"de"_qs << QString() << u"00000407"_qs;
        QTest::newRow("fr") << u"fr"_qs << QString() << u"0000040C"_qs;
        QTest::newRow("ua") << u"ua"_qs << QString() << u"00000422"_qs;
        QTest::newRow("by") << u"by"_qs << QString() << u"00000423"_qs;
        QTest::newRow("kz") << u"kz"_qs << QString() << u"0000043F"_qs;
        QTest::newRow("gb") << u"gb"_qs << QString() << u"00000809"_qs;
        // A variant we cannot name must not pass for the basic layout (us colemak is not US English).
        QTest::newRow("us colemak") << u"us"_qs << u"colemak"_qs << QString();
        QTest::newRow("unknown layout") << u"xx"_qs << QString() << QString();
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
        QTest::newRow("two") << u"us,ru"_qs << u","_qs << L {{u"us"_qs, {}}, {u"ru"_qs, {}}};
        QTest::newRow("no variants") << u"us,ru"_qs << QString() << L {{u"us"_qs, {}}, {u"ru"_qs, {}}};
        QTest::newRow("variant list") << u"us,ru"_qs << u"dvorak,"_qs << L {{u"us"_qs, u"dvorak"_qs}, {u"ru"_qs, {}}};
        QTest::newRow("inline variant") << u"us(dvorak),ru"_qs << QString()
                                        << L {{u"us"_qs, u"dvorak"_qs}, {u"ru"_qs, {}}};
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
        QTest::addColumn<int>("group"); // -1: none

        QTest::newRow("us,ru Russian") << u"us,ru"_qs << QString() << u"00000419"_qs << 1;
        QTest::newRow("ru,us Russian") << u"ru,us"_qs << QString() << u"00000419"_qs << 0;
        QTest::newRow("us,ru US") << u"us,ru"_qs << QString() << u"00000409"_qs << 0;
        QTest::newRow("no Russian") << u"us,de"_qs << QString() << u"00000419"_qs << -1;
        QTest::newRow("Russian of another kind") << u"us,ru"_qs << u",phonetic"_qs << u"00000419"_qs << 1;
        QTest::newRow("exact preferred") << u"us,ru,ru"_qs << u",typewriter,"_qs << u"00000419"_qs << 2;
        QTest::newRow("lower-case hex") << u"us,fr"_qs << QString() << u"0000040c"_qs << 1;
        QTest::newRow("not a name") << u"us,ru"_qs << QString() << u"ru"_qs << -1;
        QTest::newRow("empty name") << u"us,ru"_qs << QString() << QString() << -1;
        QTest::newRow("no layouts") << QString() << QString() << u"00000419"_qs << -1;
    }

    void group()
    {
        QFETCH(QString, layouts);
        QFETCH(QString, variants);
        QFETCH(QString, name);
        QFETCH(int, group);
        const std::optional<int> found = groupForLayoutName(parseXkbLayouts(layouts, variants), name);
        QCOMPARE(found.value_or(-1), group);
    }
};

QTEST_GUILESS_MAIN(LayoutRuleTest)
#include "tst_layout_rule.moc"
