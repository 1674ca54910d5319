/*
 * Draws the program icon with cairo at the requested pixel size. IconSurface makes a surface and
 * has DrawIcon fill it with a rounded tile and the bars of kBars, whose heights are fractions of
 * the tile.
 */
#include "shell/gtk/icon_art.hpp"

#include <cmath>

namespace shell::gtk {
namespace {

struct Bar {
  double height;  // of the tile
  double r, g, b;
};

constexpr Bar kBars[] = {
    {0.62, 0.937, 0.325, 0.314},  // red: the debt at its largest
    {0.42, 1.000, 0.718, 0.302},  // amber
    {0.22, 0.400, 0.733, 0.416},  // green: nearly paid
};

void RoundedSquare(cairo_t* cairo, double size, double radius) {
  // Starts fresh so that the first arc is not joined to an earlier point; cairo links the four
  // corner arcs with the straight sides.
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, size - radius, radius, radius, -M_PI / 2, 0);
  cairo_arc(cairo, size - radius, size - radius, radius, 0, M_PI / 2);
  cairo_arc(cairo, radius, size - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cairo, radius, radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cairo);
}

}  // namespace

void DrawIcon(cairo_t* cairo, int size) {
  const double s = size;
  cairo_save(cairo);
  RoundedSquare(cairo, s, std::round(s * 0.19));
  cairo_set_source_rgb(cairo, 27 / 255.0, 38 / 255.0, 54 / 255.0);
  cairo_fill(cairo);

  // Bars snapped to whole pixels so that they stay sharp at 16 pixels.
  const double base = std::round(s * 0.82);
  const double width = std::round(s * 0.19);
  const double gap = std::round(s * 0.07) > 0 ? std::round(s * 0.07) : 1;
  // At 16 pixels the base is 13, the width 3 and the gap 1, so left is 2.5 rounded to 3 and the
  // bars start at 3, 7 and 11, with heights 10, 7 and 4.
  double left = std::round((s - 3 * width - 2 * gap) / 2);
  for (const Bar& bar : kBars) {
    const double height = std::round(s * bar.height);
    cairo_rectangle(cairo, left, base - height, width, height);
    cairo_set_source_rgb(cairo, bar.r, bar.g, bar.b);
    cairo_fill(cairo);
    left += width + gap;
  }
  cairo_restore(cairo);
}

cairo_surface_t* IconSurface(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cairo = cairo_create(surface);
  DrawIcon(cairo, size);
  cairo_destroy(cairo);
  return surface;
}

}  // namespace shell::gtk
