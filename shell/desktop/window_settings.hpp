#pragma once

#include <cstdint>
#include <string>

namespace shell::desktop {

// An 8-bit-per-channel colour. Alpha only tells transparent (0) from opaque (anything else).
struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  bool Opaque() const { return a != 0; }
};

// What the program fixes about its one window. Sizes are device-independent pixels.
struct WindowSettings {
  std::string title;
  int width = 0;   // outer size
  int height = 0;
  Rgba background;
};

}  // namespace shell::desktop
