#include "shell/desktop/geometry.hpp"

#include <gtest/gtest.h>

namespace shell::desktop {
namespace {

TEST(ScaleForDpi, ScalesTheWindowSizeAndDropsFractions) {
  struct Case {
    int dpi;
    Size expected;
  } cases[] = {
      {96, {1050, 550}},   // scale 1
      {144, {1575, 825}},  // 150 %
      {192, {2100, 1100}}, // 200 %
      {120, {1312, 687}},  // 125 %: 1312.5 and 687.5 drop their halves
      {72, {787, 412}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleForDpi({1050, 550}, c.dpi), c.expected) << "dpi " << c.dpi;
  }
}

TEST(CentreOn, UsesIntegerHalvesOfWorkAreaAndWindow) {
  struct Case {
    Rect workArea;
    Size window;
    Point expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, {1050, 550}, {435, 265}},
      // A task bar at the top moves the work area down; odd sizes halve downwards.
      {{0, 32, 1921, 1047}, {1051, 551}, {435, 32 + 523 - 275}},
      // A second monitor to the right of the first.
      {{1920, 0, 1280, 1024}, {1050, 550}, {1920 + 640 - 525, 512 - 275}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentreOn(c.workArea, c.window), c.expected);
  }
}

TEST(CentreOn, DoesNotClampAWindowLargerThanTheWorkArea) {
  EXPECT_EQ(CentreOn({0, 0, 1024, 600}, {1575, 825}), (Point{512 - 787, 300 - 412}));
}

}  // namespace
}  // namespace shell::desktop
