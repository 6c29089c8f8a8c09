#pragma once
// What the two directory windows are given by the start-up and share: the keyboard-layout adapter, the help
// viewer of the application's help file, the factor by which the layouts are drawn on this screen and the search
// settings of the INI file.

#include "data/SearchSettings.h"

namespace dirdesk {

class HelpViewer;
class KeyboardLayout;

struct DeskServices {
    KeyboardLayout& keyboard;
    HelpViewer& help;
    double scale = 1.0;
    SearchSettings search = {};
};

} // namespace dirdesk
