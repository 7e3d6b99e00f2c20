// The picture's place in the client area: fit at 4:3, whole-factor scales with their
// fallbacks, the play layout's area from the top, and no room below the toolbar.
#include <gtest/gtest.h>

#include "launcher/picture_area.h"

namespace {

// Checks where the picture goes for a client size, layout and scale. The area starts at 80 in the
// launcher layout and at 0 in play; a scale of 1 to 4 falls back to smaller factors, then to the
// source shape, and other values fit at 4:3.
TEST(PictureArea, RectanglesForTheClientAreaAndTheScale) {
  struct Case {
    const char* name;
    int32_t width, height;
    uint32_t play, scale;
    Rect32 expected;  // left, top, right, bottom
  };
  // Worked from 1000 x 700 with the toolbar: 620 high at 4:3 is 826 wide, centred at 87. Scale 4
  // is 1024 wide and scale 3 is 672 high, so 2 is used.
  const Case cases[] = {
      {"fit at 4:3, height bound", 1000, 700, 0, 0, {87, 80, 87 + 826, 700}},
      {"scale 4 falls to 2", 1000, 700, 0, 4, {244, 166, 244 + 512, 166 + 448}},
      {"scale 1 does not fit: source shape", 200, 300, 1, 1, {0, 62, 200, 62 + 175}},
      {"fit at 4:3, width bound", 400, 1000, 1, 0, {0, 350, 400, 650}},
      {"scale outside 1..4 fits at 4:3", 1000, 700, 0, 7, {87, 80, 87 + 826, 700}},
      {"scale 3 fits exactly", 768, 672, 1, 3, {0, 0, 768, 672}},
      {"too low for 1x: height bound", 1000, 180, 0, 1, {443, 80, 443 + 114, 180}},
  };
  for (const Case& c : cases) {
    Rect32 r = {-1, -1, -1, -1};
    ASSERT_EQ(picture_rect(c.width, c.height, c.play, c.scale, 256, &r), 1) << c.name;
    EXPECT_EQ(r.left, c.expected.left) << c.name;
    EXPECT_EQ(r.top, c.expected.top) << c.name;
    EXPECT_EQ(r.right, c.expected.right) << c.name;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
  }
}

// A height of 80 leaves nothing below the toolbar and returns 0 without writing the rectangle; 81
// leaves one row and succeeds.
TEST(PictureArea, NoHeightBelowTheToolbarMeansThePlaceholder) {
  Rect32 r = {1, 2, 3, 4};
  EXPECT_EQ(picture_rect(1000, 80, 0, 0, 256, &r), 0);
  EXPECT_EQ(picture_rect(1000, 50, 0, 2, 256, &r), 0);
  EXPECT_EQ(picture_rect(1000, 0, 1, 0, 256, &r), 0);
  EXPECT_EQ(r.left, 1) << "untouched";
  EXPECT_EQ(picture_rect(1000, 81, 0, 0, 256, &r), 1);
  EXPECT_EQ(picture_area_top(0), 80);
  EXPECT_EQ(picture_area_top(1), 0);
  // The text is inset by 24 at the left, top and right, hence 80 + 24 = 104, but runs to the
  // client's bottom edge.
  const Rect32 text = placeholder_rect(1000, 700, 0);
  EXPECT_EQ(text.left, 24);
  EXPECT_EQ(text.top, 104);
  EXPECT_EQ(text.right, 976);
  EXPECT_EQ(text.bottom, 700);
  EXPECT_EQ(placeholder_rect(1000, 700, 1).top, 24);
}

}  // namespace
