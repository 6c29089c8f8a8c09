/*
 * Ties each search role and control name to a member pointer, in one table per window, and answers
 * lookups over them. A control name means nothing without its window: Edit9 is the phone among
 * persons but the name among enterprises. The public functions pick the table by window, and the
 * templates do the work because the two tables differ in element type and length.
 */
#include "search/SearchFields.h"

namespace dirdesk {

const std::array<SearchField<PersonsSearchFields>, 7>& personsSearchFields()
{
    using F = PersonsSearchFields;
    static const std::array<SearchField<F>, 7> fields {{
        {u"phone", u"Edit9", &F::phone},
        {u"body", u"Edit4", &F::body},
        {u"house", u"Edit1", &F::house},
        {u"flat", u"Edit5", &F::flat},
        {u"settlement", u"Edit7", &F::settlement},
        {u"street", u"Edit3", &F::street},
        {u"name", u"Edit2", &F::name},
    }};
    return fields;
}

const std::array<SearchField<EnterpriseSearchFields>, 8>& enterpriseSearchFields()
{
    using F = EnterpriseSearchFields;
    static const std::array<SearchField<F>, 8> fields {{
        {u"phone", u"Edit6", &F::phone},
        {u"body", u"Edit4", &F::body},
        {u"house", u"Edit1", &F::house},
        {u"flat", u"Edit5", &F::flat},
        {u"settlement", u"Edit2", &F::settlement},
        {u"street", u"Edit3", &F::street},
        {u"department", u"Edit8", &F::department},
        {u"name", u"Edit9", &F::name},
    }};
    return fields;
}

namespace {

// The views refer to string literals, so the list stays valid after the call.
template <typename Fields, size_t N> QList<QStringView> controlsOf(const std::array<SearchField<Fields>, N>& fields)
{
    QList<QStringView> controls;
    for (const auto& field : fields)
        controls << field.control;
    return controls;
}

// A role the window lacks, such as department for Persons, runs through the whole table and gives
// an empty view.
template <typename Fields, size_t N>
QStringView controlFor(const std::array<SearchField<Fields>, N>& fields, QStringView role)
{
    for (const auto& field : fields) {
        if (field.role == role)
            return field.control;
    }
    return {};
}

} // namespace

QList<QStringView> searchFieldControls(DirectoryWindow window)
{
    return window == DirectoryWindow::Persons ? controlsOf(personsSearchFields())
                                              : controlsOf(enterpriseSearchFields());
}

QStringView searchFieldControl(DirectoryWindow window, QStringView role)
{
    return window == DirectoryWindow::Persons ? controlFor(personsSearchFields(), role)
                                              : controlFor(enterpriseSearchFields(), role);
}

} // namespace dirdesk
