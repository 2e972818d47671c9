// The inline scope picture: layout at every size, the trace's placement and scale, the meter's
// dBFS scale, and that nothing is written outside the surface.
#include "InlineScopeRenderer.h"
#include "Brackle.h"
#include "MeterScale.h"
#include "Picture.h"
#include "RealtimeProbe.h"
#include "ScopeTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr int kPoints = Brackle::kScopePoints;

// At the default 5.25 periods the trace passes through several crests and troughs, so it comes
// close to both +amplitude and -amplitude.
std::vector<float> Sine(float amplitude, double periods = 5.25)
{
  std::vector<float> trace(kPoints);
  for (int k = 0; k < kPoints; ++k)
    trace[static_cast<std::size_t>(k)] =
        amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * periods * k / kPoints));
  return trace;
}

struct Size
{
  int width;
  int height;
};

// GoogleTest needs a unique name of letters, digits and underscores for each parameter, hence
// "160x40".
std::string SizeName(const testing::TestParamInfo<Size>& param)
{
  return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
}

class InlineSizes : public testing::TestWithParam<Size>
{
};

// A fresh renderer holds exactly the picture, so AddressSanitizer reports any write past it.
TEST_P(InlineSizes, EveryPixelIsValidPremultipliedAndTheTraceIsUnbroken)
{
  const auto [width, height] = GetParam();
  InlineScopeRenderer renderer;
  const std::vector<float> trace = Sine(0.8f);
  const InlineSurface surface = renderer.Draw(width, height, trace, 0.5f);
  ASSERT_NE(surface.data, nullptr);
  EXPECT_EQ(surface.width, width);
  EXPECT_EQ(surface.height, height);
  EXPECT_EQ(surface.stride, 4 * width);

  const Picture picture(surface);
  // Side of the corner squares where transparency is allowed: 3 for 160x40, 2 for 9x9, and 0 for
  // 3x3, where every pixel must then be opaque.
  const int corner = std::min(3, std::min(width, height) / 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const std::uint32_t p = picture.At(x, y);
      const int alpha = Picture::Channel(p, 24);
      for (int shift : {0, 8, 16})
      {
        // Premultiplied colour is already scaled by alpha, so a channel above its alpha could not
        // be a valid pixel.
        ASSERT_LE(Picture::Channel(p, shift), alpha) << x << "," << y;
      }
      const bool inCorner =
          (x < corner || x >= width - corner) && (y < corner || y >= height - corner);
      if (!inCorner)
      {
        ASSERT_EQ(alpha, 255) << x << "," << y;
      }
    }
  // A line crosses every column of the trace: each shows at least half-inked pixels.
  for (int x = corner; x < std::min(picture.TraceWidth(), width - corner); ++x)
    ASSERT_GE(picture.InkedRows(x, 0.5).first, 0) << "column " << x;
}

// The sizes reach each corner allowance: 0 for pictures under four pixels in either direction, 1
// for 7x5, 2 for 9x9 and 3 from 16x16 up.
INSTANTIATE_TEST_SUITE_P(FromOnePixelTo512, InlineSizes,
                         testing::Values(Size{1, 1}, Size{2, 1}, Size{1, 2}, Size{3, 3}, Size{7, 5},
                                         Size{8, 2}, Size{9, 9}, Size{16, 16}, Size{160, 40},
                                         Size{161, 41}, Size{300, 1}, Size{1, 300}, Size{511, 3},
                                         Size{512, 512}),
                         SizeName);

TEST(InlineRender, ChoosesAHeightWithinTheHostsLimit)
{
  struct Case
  {
    std::uint32_t width, maxHeight;
  };
  for (const Case c :
       {Case{160, 1000}, Case{160, 12}, Case{1, 1}, Case{3, 100}, Case{512, 512}, Case{900, 1}})
  {
    InlineScopeRenderer renderer;
    const InlineSurface s = renderer.Render(c.width, c.maxHeight, Sine(1.0f), 1.0f);
    // The width must come back as asked, even for 900, so the renderer's widest size may not drop
    // below that; only the height is the renderer's choice.
    EXPECT_EQ(s.width, static_cast<int>(c.width));
    EXPECT_GE(s.height, 1);
    EXPECT_LE(s.height, static_cast<int>(c.maxHeight));
    EXPECT_LE(s.height, s.width) << "a strip is wider than tall";
    EXPECT_NE(s.data, nullptr);
  }
}

TEST(InlineRender, NothingToDrawGivesAnEmptySurface)
{
  InlineScopeRenderer renderer;
  for (const auto& [width, maxHeight] :
       {std::pair{160u, 0u}, std::pair{0u, 100u}, std::pair{0u, 0u}})
  {
    const InlineSurface s = renderer.Render(width, maxHeight, Sine(1.0f), 1.0f);
    EXPECT_EQ(s.data, nullptr);
    // One zero dimension is enough, so the product is checked rather than both values.
    EXPECT_EQ(s.width * s.height, 0);
  }
  EXPECT_EQ(renderer.Draw(40, 0, Sine(1.0f), 1.0f).data, nullptr);
  EXPECT_EQ(renderer.Draw(40, 10, {}, 0.0f).height, 10) << "no trace still draws the strip";
}

TEST(InlineRender, AHugeRequestIsDrawnAtTheWidestSize)
{
  InlineScopeRenderer renderer;
  // This value does not fit in the int that holds a surface's width, so the checks below pass only
  // if the request is limited first.
  const auto huge = std::numeric_limits<std::uint32_t>::max();
  const InlineSurface s = renderer.Render(huge, huge, Sine(1.0f), 1.0f);
  EXPECT_EQ(s.width, InlineScopeRenderer::kMaxWidth);
  EXPECT_EQ(s.stride, 4 * s.width);
  EXPECT_GT(s.height, 0);
}

// The pixel store is reused: smaller pictures draw into the same bytes and leave the rest
// of the store (what the larger picture left there) as it was.
TEST(InlineRender, ASmallerPictureReusesTheStoreAndWritesOnlyItsOwnRows)
{
  InlineScopeRenderer renderer;
  // The largest picture comes first to size the store. Its data pointer is read again after later
  // draws, which is valid only while the store is not reallocated.
  const InlineSurface big = renderer.Draw(512, 512, Sine(1.0f, 40.0), 1.0f);
  for (const Size size : {Size{160, 40}, Size{1, 1}, Size{511, 3}, Size{512, 100}})
  {
    // Copied anew for each size, because the previous pass has already changed the first rows.
    const std::vector<unsigned char> before(big.data, big.data + 512 * big.stride);
    const InlineSurface small = renderer.Draw(size.width, size.height, Sine(0.3f), 0.1f);
    ASSERT_EQ(small.data, big.data) << "reallocated for a smaller picture";
    // Bytes the small picture may touch: 160x40 uses 40 rows of 640 bytes, 25600 of the store's
    // 1048576. The rest must equal the copy.
    const auto used = static_cast<std::size_t>(small.height * small.stride);
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(used), before.end(),
                           big.data + used))
        << size.width << "x" << size.height << " wrote past its last row";
  }
}

// Once the largest picture has been drawn, pictures (and picking the trace from the effect)
// allocate nothing and take no lock: the host's GUI thread never waits on the audio thread.
TEST(InlineRender, PicturesAfterTheLargestNeitherAllocateNorLock)
{
  Brackle plug{InstanceInfo{}};
  InlineScopeRenderer renderer;
  std::vector<float> trace(kPoints);
  // Drawn before the probe starts, so the store's growth is not counted; the effect, the trace and
  // this sine are also allocated by then.
  renderer.Render(512, 512, Sine(1.0f), 1.0f);
  long drawn = 0;
  RealtimeProbe probe;
  for (const std::uint32_t width : {512u, 160u, 80u, 1u, 333u})
  {
    // The fixed-extent span requires the vector to hold exactly kPoints floats, which its
    // construction above ensures.
    PickScopeTrace(plug, std::span<float, kPoints>(trace));
    drawn += renderer.Render(width, 512, trace, plug.TakePeak()).height;
  }
  // Stopped before the expectations, so nothing they allocate enters the counts.
  const RealtimeCounts counts = probe.Stop();
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.locks, 0);
  EXPECT_GT(drawn, 0);
}

TEST(InlineTrace, SilenceIsAFlatLineAtMidHeight)
{
  const std::vector<float> silence(kPoints, 0.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Repeats -inf, NaN, +inf, NaN. Such samples must draw the same flat line as silence, not spikes
  // to the edges.
  std::vector<float> nonFinite(kPoints);
  for (int k = 0; k < kPoints; ++k)
    nonFinite[static_cast<std::size_t>(k)] = k % 2 ? nan : (k % 4 ? inf : -inf);

  const std::vector<float>* traces[] = {&silence, &nonFinite};
  for (const Size size : {Size{160, 40}, Size{161, 41}, Size{33, 7}, Size{512, 512}})
    for (const std::vector<float>* trace : traces)
    {
      InlineScopeRenderer renderer;
      const Picture picture(renderer.Draw(size.width, size.height, *trace, 0.0f));
      const int h = size.height;
      // Column 3 is the first one clear of the rounded corners. Its ink, row by row, is checked
      // for shape and then serves as the pattern for the other columns.
      std::vector<double> firstColumn;
      for (int y = 0; y < h; ++y)
        firstColumn.push_back(Picture::Ink(picture.At(3, y)));
      for (int y = 0; y < h; ++y)
      {
        // Mirrored rows must match: at height 40 the line is shared by rows 19 and 20, at height
        // 41 it centres on row 20.
        EXPECT_NEAR(firstColumn[static_cast<std::size_t>(y)],
                    firstColumn[static_cast<std::size_t>(h - 1 - y)], 0.01)
            << "not centred: row " << y << " of " << size.width << "x" << h;
        // Twice the distance from the row's centre to mid-height, kept in whole numbers for odd
        // and even heights. At height 40 only rows 18 to 21 may carry ink.
        if (std::abs(2 * y + 1 - h) > 4)
        {
          EXPECT_LT(firstColumn[static_cast<std::size_t>(y)], 0.01) << "row " << y;
        }
      }
      // A blank column would also be symmetric, so some row has to be clearly inked.
      EXPECT_GT(*std::max_element(firstColumn.begin(), firstColumn.end()), 0.5);
      for (int x = 3; x < picture.TraceWidth() - 3; ++x)
        for (int y = 0; y < h; ++y)
          ASSERT_NEAR(Picture::Ink(picture.At(x, y)), firstColumn[static_cast<std::size_t>(y)],
                      0.01)
              << "not flat at column " << x;
    }
}

// The inked rows span the trace's amplitude: full scale reaches the top and bottom rows,
// anything beyond it is held there.
TEST(InlineTrace, FullScaleFillsTheHeight)
{
  for (const Size size : {Size{160, 40}, Size{161, 41}, Size{512, 512}, Size{60, 9}})
    for (const float amplitude : {1.0f, 0.5f, 0.25f, 3.0f})
    {
      InlineScopeRenderer renderer;
      const Picture picture(renderer.Draw(size.width, size.height, Sine(amplitude), 0.0f));
      const auto [top, bottom] = picture.TraceExtent(0.5);
      // Rows from the middle to the crest. At height 41 and amplitude 0.5 this is 10, so the ink
      // spans rows 10 to 30; amplitude 3 counts as 1 and spans rows 0 to 40.
      const double reach = std::min(amplitude, 1.0f) * (size.height - 1.0) / 2.0;
      const double middle = (size.height - 1) / 2.0;
      EXPECT_NEAR(top, middle - reach, 1.0)
          << size.width << "x" << size.height << " at " << amplitude;
      EXPECT_NEAR(bottom, middle + reach, 1.0)
          << size.width << "x" << size.height << " at " << amplitude;
    }
}

// The effect's own ring, picked as the editor picks it: the picture spans the trace's range.
TEST(InlineTrace, DrawsTheEffectsScopeRing)
{
  Brackle plug{InstanceInfo{}};
  plug.Reset(48000.0, 512);
  std::vector<double> in(512), outL(512), outR(512);
  double* inputs[] = {in.data(), in.data()};
  double* outputs[] = {outL.data(), outR.data()};
  // Eight blocks make 4096 frames. The sine's phase runs on across blocks, with about 628 frames
  // to a period, so the input holds some six full swings.
  for (int block = 0; block < 8; ++block)
  {
    for (int i = 0; i < 512; ++i)
      in[static_cast<std::size_t>(i)] = 0.7 * std::sin(0.01 * (block * 512 + i));
    plug.ProcessDouble(inputs, outputs, 512);
  }
  std::vector<float> trace(kPoints);
  PickScopeTrace(plug, std::span<float, kPoints>(trace));
  const auto [low, high] = std::minmax_element(trace.begin(), trace.end());
  // A flat trace would agree with a flat picture below, so the test first makes sure there is a
  // real signal to place.
  ASSERT_GT(*high - *low, 0.5f) << "the effect wrote no signal to its ring";

  InlineScopeRenderer renderer;
  const Picture picture(renderer.Draw(160, 40, trace, plug.TakePeak()));
  const auto [top, bottom] = picture.TraceExtent(0.5);
  // Forty rows put zero at 19.5, and rows count downwards, so the highest sample sets the top: 0.5
  // would land at 9.75.
  EXPECT_NEAR(top, 19.5 - *high * 19.5, 1.0);
  EXPECT_NEAR(bottom, 19.5 - *low * 19.5, 1.0);
}

// The meter's lit rows follow the editor's dBFS scale (-60 empty, 0 full), green at the
// bottom and red at the top.
TEST(InlineMeter, LitHeightFollowsTheDbfsScale)
{
  struct Case
  {
    float peak;
    double litFraction;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A peak of 0.1 is -20 dBFS, and (-20 + 60) / 60 lights 2/3 of the bar, 40 of 60 rows. The sign
  // is ignored, peaks above 1 stay full, and NaN or anything at or below -60 dBFS shows empty.
  const Case cases[] = {{0.0f, 0.0},       {1.0f, 1.0},        {2.0f, 1.0},
                        {0.1f, 2.0 / 3.0}, {-0.1f, 2.0 / 3.0}, {0.01f, 1.0 / 3.0},
                        {0.001f, 0.0},     {1e-9f, 0.0},       {nan, 0.0}};
  constexpr int kWidth = 160, kHeight = 60;
  // A column near the middle of the meter at the right edge, away from the rounded corners; it is
  // used for the colour checks at the end.
  const int column = kWidth - InlineScopeRenderer::MeterWidth(kWidth) / 2 - 1;
  for (const Case c : cases)
  {
    InlineScopeRenderer renderer;
    const Picture picture(renderer.Draw(kWidth, kHeight, Sine(0.5f), c.peak));
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
    {
      // Rows are read from the top down, so once one is lit all below must be too: the bar is a
      // single block standing on the bottom edge.
      if (picture.MeterLit(y))
      {
        ++lit;
      }
      else
      {
        EXPECT_EQ(lit, 0) << "unlit row " << y << " below a lit one, peak " << c.peak;
      }
    }
    EXPECT_NEAR(lit, c.litFraction * kHeight, 1.0) << "peak " << c.peak;
  }
  InlineScopeRenderer renderer;
  const Picture full(renderer.Draw(kWidth, kHeight, Sine(0.5f), 1.0f));
  // A full bar is needed here, as only then do both the top and the bottom row show a lit colour.
  const std::uint32_t top = full.At(column, 0), bottom = full.At(column, kHeight - 1);
  EXPECT_GT(Picture::Channel(top, 16), 0xf0);
  EXPECT_LT(Picture::Channel(top, 8), 0x60) << "top of a full bar is red";
  // Bits 16 to 23 hold red and bits 8 to 15 green, so this asks for more green than red.
  EXPECT_GT(Picture::Channel(bottom, 8), Picture::Channel(bottom, 16)) << "bottom is green";
}
} // namespace
