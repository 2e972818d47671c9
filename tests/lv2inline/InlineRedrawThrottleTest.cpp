// The inline display's redraw requests, counted in audio time: the rate limit at common sample
// rates and cycle sizes, settling in silence, the first change after it, and real-time safety.
#include "InlineRedrawThrottle.h"
#include "RealtimeProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t kSettle = 2048;
// A picture's peak is the one taken since the previous picture, so only the second picture
// drawn wholly after the sound shows an empty meter.
constexpr std::size_t kPicturesAfterSound = 2;

// Feeds cycles to a throttle and notes the audio frame (at each cycle's end) of every request.
struct Feed
{
  explicit Feed(double sampleRate) : rate(sampleRate) {}

  InlineRedrawThrottle throttle{kSettle};
  double rate;
  std::int64_t now = 0;
  std::vector<std::int64_t> requests;

  // Cycles of `frames` (0: random 1..4096) until `seconds` of audio have passed.
  void Run(double seconds, std::uint32_t frames, bool sound, unsigned seed = 1)
  {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> size(1, 4096);
    const auto end = now + static_cast<std::int64_t>(seconds * rate);
    while (now < end)
      Cycle(frames ? frames : size(rng), sound);
  }
  bool Cycle(std::uint32_t frames, bool sound)
  {
    now += frames;
    const bool request = throttle.Cycle(frames, rate, sound);
    if (request) requests.push_back(now);
    return request;
  }
};

struct Setup
{
  double rate;
  std::uint32_t frames; // 0: random sizes 1..4096
};

std::string SetupName(const testing::TestParamInfo<Setup>& param)
{
  const Setup& p = param.param;
  return std::to_string(static_cast<int>(p.rate)) + "Hz_" +
         (p.frames ? std::to_string(p.frames) : std::string("random")) + "frames";
}

class ThrottleSetups : public testing::TestWithParam<Setup>
{
};

// Requests are at least 1/30 s of audio apart, and come as soon as that allows while sound
// keeps the picture changing (at most one cycle late).
TEST_P(ThrottleSetups, SoundRedrawsAtMostThirtyTimesASecond)
{
  const auto [rate, frames] = GetParam();
  Feed feed(rate);
  feed.Run(3.0, frames, true);
  ASSERT_GE(feed.requests.size(), 2u);
  const double interval = rate / InlineRedrawThrottle::kMaxRate;
  const double longestCycle = frames ? frames : 4096;
  for (std::size_t i = 1; i < feed.requests.size(); ++i)
  {
    const auto gap = static_cast<double>(feed.requests[i] - feed.requests[i - 1]);
    ASSERT_GE(gap, interval) << "request " << i;
    ASSERT_LT(gap, interval + longestCycle) << "request " << i << " came late";
  }
  EXPECT_LE(static_cast<double>(feed.requests.size()), 3 * InlineRedrawThrottle::kMaxRate + 1);
}

// After the last sound the picture is redrawn until silence has filled the trace's span and
// twice more after the sound (so the peak reads empty), then never while silence lasts; the
// first sound after that is requested in its own cycle.
TEST_P(ThrottleSetups, SilenceSettlesAndTheNextSoundRedrawsAtOnce)
{
  const auto [rate, frames] = GetParam();
  Feed feed(rate);
  feed.Run(1.0, frames, true);
  const std::int64_t lastSound = feed.now;
  const std::size_t withSound = feed.requests.size();
  feed.Run(2.0, frames, false, 2);

  ASSERT_GE(feed.requests.size(), withSound + kPicturesAfterSound);
  const std::int64_t lastRequest = feed.requests.back();
  EXPECT_GE(lastRequest - lastSound, kSettle) << "stopped before the trace went flat";
  EXPECT_LT(static_cast<double>(lastRequest - lastSound),
            kSettle + 3 * (rate / InlineRedrawThrottle::kMaxRate + 4096))
      << "kept redrawing a settled picture";
  const std::size_t settled = feed.requests.size();
  feed.Run(5.0, frames, false, 3);
  EXPECT_EQ(feed.requests.size(), settled) << "redraws in settled silence";

  EXPECT_TRUE(feed.Cycle(frames ? frames : 1, true)) << "first sound after silence not drawn";
}

INSTANTIATE_TEST_SUITE_P(RatesAndCycles, ThrottleSetups,
                         testing::Values(Setup{44100, 1}, Setup{44100, 64}, Setup{44100, 4096},
                                         Setup{44100, 0}, Setup{48000, 1}, Setup{48000, 128},
                                         Setup{48000, 1000}, Setup{48000, 0}, Setup{96000, 1},
                                         Setup{96000, 512}, Setup{96000, 4096}, Setup{96000, 0}),
                         SetupName);

TEST(InlineRedrawThrottle, SilenceFromTheStartNeverRedraws)
{
  Feed feed(48000);
  feed.Run(3.0, 0, false);
  EXPECT_TRUE(feed.requests.empty());
}

// A short burst in silence: the picture is redrawn for it and settles again.
TEST(InlineRedrawThrottle, AOneCycleBurstIsDrawnAndSettles)
{
  Feed feed(48000);
  feed.Run(1.0, 256, false);
  EXPECT_TRUE(feed.Cycle(1, true));
  feed.Run(1.0, 256, false);
  const std::size_t afterBurst = feed.requests.size();
  EXPECT_GE(afterBurst, 1 + kPicturesAfterSound);
  feed.Run(2.0, 256, false);
  EXPECT_EQ(feed.requests.size(), afterBurst);
}

TEST(InlineRedrawThrottle, CyclesNeitherAllocateNorLock)
{
  InlineRedrawThrottle throttle{kSettle};
  std::mt19937 rng(7);
  std::vector<std::uint32_t> sizes(4096);
  for (auto& s : sizes)
    s = 1 + rng() % 4096;
  int requests = 0;
  RealtimeProbe probe;
  for (int i = 0; i < 200000; ++i)
    requests += throttle.Cycle(sizes[static_cast<std::size_t>(i) % sizes.size()],
                               i % 3 ? 48000.0 : 96000.0, (i / 5000) % 2 == 0);
  const RealtimeCounts counts = probe.Stop();
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.locks, 0);
  EXPECT_GT(requests, 0);
}
} // namespace
