#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace window_test {

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// An RGB capture of part of the screen, one 0xRRGGBB value per pixel.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  // The share of pixels (0..1) for which `test` holds.
  template <typename Test>
  double Share(Test test) const {
    size_t count = 0;
    for (uint32_t pixel : pixels) count += test(pixel) ? 1 : 0;
    return pixels.empty() ? 0 : static_cast<double>(count) / pixels.size();
  }
  size_t DistinctColours() const;
};

// The X display the tests run on (xvfb-run gives each test its own).
class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Top-level windows with this exact title that are mapped and viewable.
  std::vector<Window> ViewableWindows(const std::string& title);
  // Every viewable top-level window, menus and pop-ups included.
  size_t ViewableWindowCount();
  // Waits until exactly one such window is viewable.
  std::optional<Window> WaitForWindow(const std::string& title, std::chrono::seconds timeout);
  bool WaitUntilGone(const std::string& title, std::chrono::seconds timeout);

  Geometry WindowGeometry(Window window);
  Geometry ScreenSize();
  // What the screen shows where the window is (the screenshot a user would see).
  Capture CaptureScreen(const Geometry& area);
  std::vector<unsigned long> CardinalProperty(Window window, const char* name);
  std::optional<std::string> StringProperty(Window window, const char* name);
  // Asks the window to close, as a window manager's close button does.
  void SendDeleteRequest(Window window);

 private:
  std::vector<Window> TopLevelWindows(const std::function<bool(Window)>& wanted);

  Display* display_;
};

}  // namespace window_test
