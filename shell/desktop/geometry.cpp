/*
 * Integer arithmetic for sizing and placing a window.
 */
#include "shell/desktop/geometry.hpp"

#include <cstdint>

namespace shell::desktop {
namespace {

int ScaleToDpi(int value, int dpi) {
  // The product is taken in 64 bits so it cannot overflow; 801 at 120 dpi gives 1001, from
  // 1001.25.
  return static_cast<int>(static_cast<int64_t>(value) * dpi / kBaseDpi);
}

}  // namespace

Size ScaleForDpi(Size size, int dpi) {
  return {ScaleToDpi(size.width, dpi), ScaleToDpi(size.height, dpi)};
}

Point CentreOn(const Rect& workArea, Size window) {
  return {workArea.x + workArea.width / 2 - window.width / 2,
          workArea.y + workArea.height / 2 - window.height / 2};
}

}  // namespace shell::desktop
