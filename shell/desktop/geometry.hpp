#pragma once

namespace shell::desktop {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The dots per inch at which one device-independent pixel is one device pixel.
inline constexpr int kBaseDpi = 96;

// A device-independent size in device pixels at `dpi`; fractions are dropped.
Size ScaleForDpi(Size size, int dpi);

// Top-left corner that centres `window` on `workArea`. Integer halves, and nothing is
// clamped: a window larger than the work area starts above or left of it.
Point CentreOn(const Rect& workArea, Size window);

}  // namespace shell::desktop
