// Any bytes as the texts of a window's search fields, in either edition and either window: building the
// search never fails, every LIKE pattern ends with "%" and keeps every character the operator typed except
// the dots, and the statement text on both engines depends only on which fields ask for something, never on
// what they hold.

#include "data/SqlRenderer.h"
#include "fuzz/FuzzSupport.h"
#include "search/DirectorySearch.h"
#include "search/PatternRules.h"
#include "search/SearchFields.h"
#include "tools/dirdesk-data/TextEncoding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

using namespace dirdesk;
using dirdesk::fuzz::check;

namespace {

// An operator text: single bytes read as Windows-1251 (the desk's own code page), or raw UTF-16 code units,
// lone surrogates included, for what a modern input method may hand over.
QString operatorText(FuzzedDataProvider& data, bool utf16)
{
    const std::string bytes = data.ConsumeRandomLengthString(64);
    QString text;
    if (utf16) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += QChar(char16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
    } else {
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            text += QChar(byte < 0x80 ? char16_t(byte) : tooling::cp1251ToUnicode(byte));
        }
    }
    return text;
}

bool onlyDots(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'.'; });
}

// What the statement text may depend on: whether a field is empty, holds only dots (asks for nothing in a
// pattern field), or holds anything else.
QString sameClass(const QString& text)
{
    if (text.isEmpty())
        return {};
    return onlyDots(text) ? u"."_s : u"x"_s;
}

QString withoutWildcards(QString text)
{
    text.remove(u'%');
    return text;
}

void checkPattern(const QString& text, PatternVariant variant, bool fixedHead)
{
    const std::optional<QString> pattern = likePattern(text, variant, fixedHead);
    if (!pattern) {
        check(text.isEmpty() || onlyDots(text), "only a text of dots asks for nothing", text);
        return;
    }
    check(pattern->endsWith(u'%'), "a pattern ends with %", *pattern);
    check(!fixedHead || pattern->startsWith(u'%'), "the fixed head stands in front", *pattern);
    // Dots turn into % or vanish; everything else the operator typed stays, in its order.
    QString typed = text;
    typed.remove(u'.');
    check(withoutWildcards(*pattern) == withoutWildcards(typed), "the pattern keeps the typed characters",
        text + u" -> "_s + *pattern);
}

void checkStatements(
    const SearchStatements& built, const SearchStatements& reference, const std::array<SqlRenderer, 2>& renderers)
{
    for (const SqlRenderer& renderer : renderers) {
        for (const auto& [statement, canonical] :
            {std::pair {&built.rows, &reference.rows}, std::pair {&built.count, &reference.count}}) {
            const RenderedStatement got = renderer.render(*statement);
            const RenderedStatement want = renderer.render(*canonical);
            check(got.text == want.text, "the statement text depends only on which fields ask for something",
                got.text + u"\n"_s + want.text);
            check(got.values.size() == got.text.count(u'?'), "one bound value per placeholder", got.text);
            if (statement->query.yo == YoLetters::Same) {
                for (const QVariant& value : got.values)
                    check(!value.toString().contains(u'ё') && !value.toString().contains(u'Ё'),
                        "with ё as е no bound value holds ё", value.toString());
            }
        }
    }
    for (const Condition& c : built.rows.query.conditions) {
        if (c.comparison == Comparison::LowerLike)
            check(c.value.endsWith(u'%'), "a bound pattern ends with %", c.value);
    }
}

// The fields in their order from the texts, and the reference with each text's class in its place.
template <typename Fields, size_t N>
void fillFields(const std::array<SearchField<Fields>, N>& order, const std::array<QString, 8>& texts, Fields& fields,
    Fields& reference)
{
    for (size_t i = 0; i < N; ++i) {
        fields.*order[i].member = texts[i];
        reference.*order[i].member = sameClass(texts[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const uint8_t flags = data.ConsumeIntegral<uint8_t>();
    const Edition& edition = (flags & 1) ? Edition::b() : Edition::a();
    const DirectoryWindow window = (flags & 2) ? DirectoryWindow::Enterprise : DirectoryWindow::Persons;
    const bool utf16 = flags & 4;
    const YoLetters yo = (flags & 8) ? YoLetters::Same : YoLetters::Apart;

    std::array<QString, 8> texts;
    for (QString& text : texts)
        text = operatorText(data, utf16);

    for (const QString& text : texts) {
        for (PatternVariant variant : {PatternVariant::SingleDot, PatternVariant::RepeatedDot}) {
            checkPattern(text, variant, false);
            checkPattern(text, variant, true);
        }
    }

    static const std::array<SqlRenderer, 2> renderers {
        SqlRenderer(SqlDialect::Sqlite, TableAccess {u"main.chast_am"_s, u"rowid"_s},
            TableAccess {u"firms.firsttable_am"_s, u"rowid"_s}),
        SqlRenderer(
            SqlDialect::Postgres, TableAccess {u"chast_am"_s, u"id"_s}, TableAccess {u"firsttable_am"_s, QString()}),
    };
    ConditionBuilder conditions(edition.patternsFor(window));
    ConditionBuilder referenceConditions(edition.patternsFor(window));
    if (window == DirectoryWindow::Persons) {
        PersonsSearchFields fields;
        PersonsSearchFields reference;
        fillFields(personsSearchFields(), texts, fields, reference);
        const SearchStatements built = buildPersonsSearch(fields, edition, conditions, yo);
        checkStatements(built, buildPersonsSearch(reference, edition, referenceConditions, yo), renderers);
        check(conditions.NeedWhere == built.rows.query.hasWhere, "the where clause follows the condition state");
    } else {
        EnterpriseSearchFields fields;
        EnterpriseSearchFields reference;
        fillFields(enterpriseSearchFields(), texts, fields, reference);
        const EnterpriseSearch built = buildEnterpriseSearch(fields, edition, conditions, yo);
        checkStatements(
            built.statements, buildEnterpriseSearch(reference, edition, referenceConditions, yo).statements, renderers);
        check(built.phonePath == !fields.phone.isEmpty(), "a phone selects the phone lookup");
        if (built.phonePath)
            check(built.typedPhone == trimBlanksAndControls(fields.phone),
                "the cursor looks for the phone without the blanks around it");
    }
    return 0;
}
