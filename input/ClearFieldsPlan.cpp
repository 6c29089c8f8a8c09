/*
 * Keeps one constant table of steps for each window and returns a view of the matching one.
 * Nothing here touches a control: the steps take effect only when a caller carries them out in
 * array order.
 */
#include "input/ClearFieldsPlan.h"

namespace dirdesk {

namespace {

using K = ClearStep::Kind;

const ClearStep kPersons[] = {
    {K::Empty, u"Edit9"},
    {K::Empty, u"Edit2"},
    {K::Focus, u"Edit2"},
    {K::Empty, u"Edit3"},
    {K::Empty, u"Edit1"},
    {K::Empty, u"Edit4"},
    {K::Empty, u"Edit5"},
    {K::Empty, u"Edit7"},
    {K::Empty, u"DBEdit5"},
    {K::Empty, u"DBEdit6"},
    {K::Empty, u"DBEdit11"},
    {K::Empty, u"DBEdit12"},
    {K::Empty, u"DBEdit7"},
    {K::Empty, u"DBEdit8"},
    {K::WindowColour, u"DBEdit2"},
    {K::Empty, u"DBEdit2"},
    {K::Hide, u"Label12"},
};

// Unlike in the persons table, the focus goes to Edit9, and DBEdit8 is emptied before its colour
// step instead of after it.
const ClearStep kEnterprises[] = {
    {K::Empty, u"Edit9"},
    {K::Focus, u"Edit9"},
    {K::Empty, u"Edit2"},
    {K::Empty, u"Edit3"},
    {K::Empty, u"Edit1"},
    {K::Empty, u"Edit4"},
    {K::Empty, u"Edit5"},
    {K::Empty, u"Edit6"},
    {K::Empty, u"Edit8"},
    {K::Empty, u"DBEdit1"},
    {K::Empty, u"DBEdit6"},
    {K::Empty, u"DBEdit11"},
    {K::Empty, u"DBEdit12"},
    {K::Empty, u"DBEdit7"},
    {K::Empty, u"DBEdit9"},
    {K::Empty, u"DBEdit5"},
    {K::Empty, u"DBEdit8"},
    {K::WindowColour, u"DBEdit8"},
    {K::Hide, u"Label21"},
};

} // namespace

// The span points into static arrays, so it stays valid after the call and the caller frees
// nothing.
std::span<const ClearStep> clearFieldsPlan(DirectoryWindow window)
{
    if (window == DirectoryWindow::Persons)
        return kPersons;
    return kEnterprises;
}

} // namespace dirdesk
