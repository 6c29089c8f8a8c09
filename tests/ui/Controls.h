#pragma once
// A window's control by its object name, as the operator's steps name them, or by the role of a search field; a
// test that names a control the window lacks stops there, rather than failing later on a null pointer.

#include "search/SearchFields.h"

#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace dirdesk::test {

template <class T = QWidget> T* child(const QWidget* form, const QString& name)
{
    T* w = form->findChild<T*>(name);
    if (!w)
        qFatal("no control %s in %s", qPrintable(name), qPrintable(form->objectName()));
    return w;
}

template <typename Table> QString controlOf(const Table& fields, QStringView role)
{
    const auto field
        = std::find_if(fields.begin(), fields.end(), [&](const auto& candidate) { return candidate.role == role; });
    if (field == fields.end())
        qFatal("no field %s", qPrintable(role.toString()));
    return field->control.toString();
}

// The control of a search field of window 1 (private persons) or 2 (enterprises), by the role it plays.
inline QLineEdit* searchField(const QWidget* form, int window, QStringView role)
{
    return child<QLineEdit>(
        form, window == 1 ? controlOf(personsSearchFields(), role) : controlOf(enterpriseSearchFields(), role));
}

} // namespace dirdesk::test
