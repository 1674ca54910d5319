// Writes the program's icon as a PNG: icon_writer SIZE FILE
#include <cairo.h>

#include <cstdio>
#include <cstdlib>

#include "shell/gtk/icon_art.hpp"

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: %s SIZE FILE\n", argv[0]);
    return 2;
  }
  cairo_surface_t* surface = shell::gtk::IconSurface(std::atoi(argv[1]));
  const cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", argv[2], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
