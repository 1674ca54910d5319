/*
 * Finds, inspects, captures and closes windows over one Xlib connection, which is opened in the
 * constructor and shared by every method. Window searches go through TopLevelWindows, which walks
 * the root's direct children and applies a caller's filter; the two wait methods repeat that
 * search until a deadline. The other methods take a window handle or screen area and query the
 * server directly. Since a window can disappear between finding it and using it, an error handler
 * lets such requests fail quietly instead of ending the process.
 */
#include "x_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

namespace window_test {
namespace {

using Clock = std::chrono::steady_clock;

bool HasTitle(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  // Xlib allocates the name, so it must be compared before XFree releases it. A window without a
  // name never matches, not even an empty title.
  if (!XFetchName(display, window, &name) || !name) return false;
  const bool same = title == name;
  XFree(name);
  return same;
}

// Windows of other programs may vanish while they are looked at; that is no failure.
int IgnoreVanishedWindows(Display*, XErrorEvent* error) {
  // Returning lets the Xlib call that was waiting for a reply report failure to its caller.
  // BadMatch also covers a capture area that reaches outside the screen.
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      error->error_code == BadMatch) {
    return 0;
  }
  std::fprintf(stderr, "X error %d\n", error->error_code);
  std::abort();
}

}  // namespace

size_t Capture::DistinctColours() const {
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("cannot open the X display");
  // The handler is process-wide, not tied to this display, and stays installed after the object is
  // destroyed.
  XSetErrorHandler(IgnoreVanishedWindows);
}

XDisplay::~XDisplay() { XCloseDisplay(display_); }

std::vector<Window> XDisplay::ViewableWindows(const std::string& title) {
  return TopLevelWindows([&](Window window) { return HasTitle(display_, window, title); });
}

size_t XDisplay::ViewableWindowCount() {
  return TopLevelWindows([](Window) { return true; }).size();
}

std::vector<Window> XDisplay::TopLevelWindows(const std::function<bool(Window)>& wanted) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> found;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    return found;
  }
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // The filter runs last, so titles are fetched only for viewable windows.
    if (XGetWindowAttributes(display_, children[i], &attributes) &&
        attributes.map_state == IsViewable && wanted(children[i])) {
      found.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return found;
}

std::optional<Window> XDisplay::WaitForWindow(const std::string& title,
                                              std::chrono::seconds timeout) {
  // The condition is tested before the first search, so a zero timeout returns nullopt without
  // looking.
  for (const auto end = Clock::now() + timeout; Clock::now() < end;) {
    const std::vector<Window> windows = ViewableWindows(title);
    // Two windows with the same title keep the wait going, just as none does.
    if (windows.size() == 1) return windows.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

bool XDisplay::WaitUntilGone(const std::string& title, std::chrono::seconds timeout) {
  for (const auto end = Clock::now() + timeout; Clock::now() < end;) {
    if (ViewableWindows(title).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

Geometry XDisplay::WindowGeometry(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0;
  int y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, so the window's own origin is
  // translated to root coordinates, which CaptureScreen expects.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

Geometry XDisplay::ScreenSize() {
  Screen* screen = DefaultScreenOfDisplay(display_);
  return {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
}

Capture XDisplay::CaptureScreen(const Geometry& area) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, area.width,
                            area.height, AllPlanes, ZPixmap);
  Capture capture{area.width, area.height, {}};
  // A failed capture keeps the requested size but has no pixels, so Share returns 0.
  if (!image) return capture;
  capture.pixels.reserve(static_cast<size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Pixels are stored row by row: with width 100, the pixel at x=5, y=2 has index 205. The
      // mask drops anything above the low 24 bits, so 0xFF102030 becomes 0x102030.
      capture.pixels.push_back(static_cast<uint32_t>(pixel & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return capture;
}

std::vector<unsigned long> XDisplay::CardinalProperty(Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands back format 32 items as an array of longs, even where a long has 64 bits, so
    // reading them as uint32_t would split values.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

std::optional<std::string> XDisplay::StringProperty(Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::optional<std::string> value;
  // The length is counted in 32-bit units, so at most 4096 bytes are read and a longer value is
  // cut off.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data && format == 8) {
    value.emplace(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return value;
}

void XDisplay::SendDeleteRequest(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  // No reply is awaited here, so without the flush the request could sit in the output buffer
  // while the caller waits for the window to close.
  XFlush(display_);
}

}  // namespace window_test
