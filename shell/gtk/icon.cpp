/*
 * Renders the icon once per size into a cairo surface and copies it into a pixbuf, so the surface
 * can go at once.
 */
#include "shell/gtk/icon.hpp"

#include <gdk/gdk.h>

#include "shell/gtk/icon_art.hpp"

namespace shell::gtk {

GList* WindowIcons() {
  GList* icons = nullptr;
  for (int size : kIconSizes) {
    cairo_surface_t* surface = IconSurface(size);
    icons = g_list_append(icons, gdk_pixbuf_get_from_surface(surface, 0, 0, size, size));
    cairo_surface_destroy(surface);
  }
  return icons;
}

}  // namespace shell::gtk
