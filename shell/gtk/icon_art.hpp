#pragma once

#include <cairo.h>

#include <array>

namespace shell::gtk {

// The sizes the program's icon is drawn at, for the window and the desktop entry.
inline constexpr std::array<int, 3> kIconSizes = {16, 32, 48};

// Draws the program's icon, a dark tile with three falling bars (a debt paid down), into a
// `size` x `size` square at the origin of `cairo`.
void DrawIcon(cairo_t* cairo, int size);

// A new ARGB surface holding the icon at `size`; the caller destroys it.
cairo_surface_t* IconSurface(int size);

}  // namespace shell::gtk
