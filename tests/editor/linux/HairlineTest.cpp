#include "Hairline.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A small white-on-transparent canvas; coverage of a pixel is its alpha / 255.
class HairlineCanvas : public ::testing::Test
{
protected:
  static constexpr int kSize = 16;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kSize * kSize, 0u);
  PixelsARGB target{pixels.data(), kSize, kSize, kSize};
  const Premultiplied white = PremultipliedOf(1, 1, 1, 1);

  double Coverage(int x, int y) const { return (pixels[y * kSize + x] >> 24) / 255.0; }
  double ColumnSum(int x) const
  {
    double sum = 0;
    for (int y = 0; y < kSize; ++y)
      sum += Coverage(x, y);
    return sum;
  }
  double RowSum(int y) const
  {
    double sum = 0;
    for (int x = 0; x < kSize; ++x)
      sum += Coverage(x, y);
    return sum;
  }
  double Total() const
  {
    double sum = 0;
    for (int y = 0; y < kSize; ++y)
      sum += RowSum(y);
    return sum;
  }
};

struct SplitCase
{
  double y;     // of a horizontal line
  int row;      // the upper row it touches
  double upper; // coverage of that row
};

// A line through pixel centres covers one row; between them it is split by distance.
TEST_F(HairlineCanvas, HorizontalLineSplitsBetweenTheNearestRows)
{
  const SplitCase cases[] = {{5.5, 5, 1.0}, {5.0, 4, 0.5}, {5.25, 4, 0.25}, {5.75, 5, 0.75}};
  for (const SplitCase& c : cases)
  {
    std::fill(pixels.begin(), pixels.end(), 0u);
    DrawHairline(target, 2, c.y, 10, c.y, white);
    SCOPED_TRACE(c.y);
    EXPECT_NEAR(Coverage(4, c.row), c.upper, 0.01);
    EXPECT_NEAR(Coverage(4, c.row + 1), 1 - c.upper, 0.01);
    for (int x = 2; x < 10; ++x)
      EXPECT_NEAR(ColumnSum(x), 1.0, 0.01) << x;
    EXPECT_EQ(ColumnSum(1), 0);
    EXPECT_EQ(ColumnSum(10), 0) << "the end point's column belongs to the next segment";
  }
}

// Steep lines step along rows: one pixel's worth of coverage per row, whichever direction.
TEST_F(HairlineCanvas, SteepLinesCoverEachRowOnce)
{
  DrawHairline(target, 7.5, 12, 3.5, 2, white);
  for (int y = 2; y < 12; ++y)
    EXPECT_NEAR(RowSum(y), 1.0, 0.01) << y;
  EXPECT_EQ(RowSum(1), 0);
  EXPECT_EQ(RowSum(12), 0);
  EXPECT_NEAR(Total(), 10.0, 0.05);
}

// The segments of a polyline share their points without covering them twice; whatever lies
// outside the canvas is left out.
TEST_F(HairlineCanvas, PolylineCoversItsJointsOnceAndStaysInside)
{
  const double x[] = {-4, 4, 8, 20};
  const double y[] = {8.5, 8.5, 8.5, 8.5};
  DrawHairlines(target, x, y, 4, white);
  for (int column = 0; column < kSize; ++column)
    EXPECT_NEAR(ColumnSum(column), 1.0, 0.01) << column;
}

// Source-over in premultiplied colour: half-transparent red over opaque blue.
TEST_F(HairlineCanvas, BlendsOverWhatIsThere)
{
  std::fill(pixels.begin(), pixels.end(), 0xff0000ffu);
  DrawHairline(target, 0, 3.5, 16, 3.5, PremultipliedOf(1, 0, 0, 0.5));
  const uint32_t p = pixels[3 * kSize + 5];
  EXPECT_EQ(p >> 24, 255u);
  EXPECT_NEAR(static_cast<double>(p >> 16 & 255), 128, 1);
  EXPECT_NEAR(static_cast<double>(p & 255), 127, 1);
  EXPECT_EQ(pixels[2 * kSize + 5], 0xff0000ffu);
}
} // namespace
