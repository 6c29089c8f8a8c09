/*
 * Turns a released key into a desk action in two stages. virtualKeyCode first maps Qt's key value
 * to a fixed number, and both the help test and keyCommand then work on that number alone. The
 * help test also looks at the modifiers, while keyCommand looks at the window instead. The
 * functions keep no state, and a key without a number passes through as 0, which matches neither
 * test.
 */
#include "input/KeyMap.h"

namespace dirdesk {

int virtualKeyCode(int qtKey)
{
    // Relies on Qt numbering its function keys consecutively: F5 is 4 past F1 and gives 116. F11
    // comes out as 122, the value of vk::F11.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes as their capital letters and digits
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return vk::Tab; // Shift+Tab is Tab with Shift held
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    default:
        return 0;
    }
}

QString helpTestText(int virtualKey, Qt::KeyboardModifiers modifiers)
{
    // Only Ctrl adds to the text, so Ctrl+Shift+F1 also gives "112ctrl" and asks for help, while
    // plain F1 gives "112" and does not.
    QString text = QString::number(virtualKey);
    if (modifiers & Qt::ControlModifier)
        text += QLatin1String("ctrl");
    return text;
}

bool asksForHelp(int virtualKey, Qt::KeyboardModifiers modifiers)
{
    return helpTestText(virtualKey, modifiers) == QLatin1String("112ctrl");
}

KeyCommand keyCommand(DirectoryWindow window, int virtualKey)
{
    using K = KeyCommand::Kind;
    // The windows differ only at F1, F6, F7 and F8; the other keys act alike in both.
    const bool persons = window == DirectoryWindow::Persons;
    switch (virtualKey) {
    case vk::Escape:
        return {K::ClearFields};
    case vk::Up:
    case vk::Down:
        return {K::RefreshDetails};
    case vk::F1:
        return {K::Focus, persons ? u"Edit2" : u"Edit9"};
    case vk::F1 + 1:
        return {K::Focus, u"Edit3"};
    case vk::F1 + 2:
        return {K::Focus, u"Edit1"};
    case vk::F1 + 3:
        return {K::Focus, u"Edit4"};
    case vk::F1 + 4:
        return {K::Focus, u"Edit5"};
    case vk::F1 + 5:
        return {K::Focus, persons ? u"Edit9" : u"Edit6"};
    case vk::F1 + 6:
        return {K::Focus, persons ? u"Edit7" : u"Edit8"};
    case vk::F1 + 7:
        // F8 has no field in the persons window, so it gives the default command, whose kind is
        // None.
        return persons ? KeyCommand {} : KeyCommand {K::Focus, u"Edit2"};
    case vk::F11:
        return {K::ShowOtherWindow};
    default:
        return {};
    }
}

} // namespace dirdesk
