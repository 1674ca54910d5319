#pragma once

#include "shell/desktop/window_settings.hpp"

namespace app {

// The program's one main window. Everything here is fixed in the program; nothing is read
// from a file.
inline const shell::desktop::WindowSettings kMainWindowSettings{
    .title = "tallowin",
    .width = 1050,  // outer size in device-independent pixels, scaled to the monitor's DPI
    .height = 550,
    .background = {.r = 27, .g = 38, .b = 54, .a = 1},  // #1B2636; any alpha but 0 is opaque
};

}  // namespace app
