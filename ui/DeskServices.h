#pragma once
// What the two directory windows are given by the start-up and share: the keyboard-layout adapter and the
// help viewer of the application's help file.

namespace dirdesk {

class HelpViewer;
class KeyboardLayout;

struct DeskServices {
    KeyboardLayout& keyboard;
    HelpViewer& help;
};

} // namespace dirdesk
