/*
 * Reads and switches the layout by asking the X server afresh on each call, so a changed
 * configuration is noticed without any cache. Both directions pair a group number with the
 * server's layout list, which configuredLayouts reads and parses. A failed query ends in an empty
 * name or in no switch.
 */
#include "input/X11KeyboardLayout.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBrules.h>

#include <cstdlib>

namespace dirdesk {

namespace {

// The number of groups the server's keymap really has; the layout list may claim more.
int groupCount(Display* display)
{
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard)
        return 0;
    keyboard->dpy = display;
    keyboard->device_spec = XkbUseCoreKbd;
    int count = 0;
    if (XkbGetControls(display, XkbAllControlsMask, keyboard) == Success && keyboard->ctrls)
        count = keyboard->ctrls->num_groups;
    // True frees the whole description, controls included, so the count is copied out beforehand.
    XkbFreeKeyboard(keyboard, 0, True);
    return count;
}

} // namespace

X11KeyboardLayout::X11KeyboardLayout(_XDisplay* display) : m_display(display) { }

QList<XkbLayout> X11KeyboardLayout::configuredLayouts() const
{
    XkbRF_VarDefsRec names {};
    char* rulesFile = nullptr;
    if (!XkbRF_GetNamesProp(m_display, &rulesFile, &names))
        return {};
    const QList<XkbLayout> layouts
        = parseXkbLayouts(QString::fromLatin1(names.layout), QString::fromLatin1(names.variant));
    // The strings handed out by XkbRF_GetNamesProp belong to the caller; they are freed only after
    // the parsed layouts hold their own copies.
    std::free(rulesFile);
    std::free(names.model);
    std::free(names.layout);
    std::free(names.variant);
    std::free(names.options);
    return layouts;
}

QString X11KeyboardLayout::activeLayoutName() const
{
    XkbStateRec state {};
    if (XkbGetState(m_display, XkbUseCoreKbd, &state) != Success)
        return QString();
    const QList<XkbLayout> layouts = configuredLayouts();
    // The active group may lie beyond the layout list, and indexing with it would then be out of
    // range.
    if (state.group >= layouts.size())
        return QString();
    return layoutNameForXkb(layouts.at(state.group));
}

void X11KeyboardLayout::activate(const QString& name)
{
    const std::optional<int> group = groupForLayoutName(configuredLayouts(), name);
    // Groups count from 0, so with 2 groups in the keymap only 0 and 1 may be locked.
    if (!group || *group >= groupCount(m_display))
        return;
    XkbLockGroup(m_display, XkbUseCoreKbd, static_cast<unsigned int>(*group));
    // Waits until the server has processed the lock, so a following read sees the new group.
    XSync(m_display, False);
}

} // namespace dirdesk
