// The inline display as Ardour drives it: queue_draw requests from run() while the picture
// changes, render through the extension data on another thread, and the picture it returns.
#include "LV2Rig.h"
#include "Picture.h"
#include "RealtimeProbe.h"

#include <lv2/core/lv2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace lv2test
{
namespace
{
// An instance given the queue_draw feature, with the dry signal at unity gain so the trace
// shows the input itself.
struct InlineHost
{
  QueueDrawCounter draws;
  Instance instance;
  const InlineDisplayInterface* display = nullptr;
  std::vector<float> left, right;
  double phase = 0.0;

  explicit InlineHost(double sampleRate = 48000.0, int capacity = 4096)
      : instance(sampleRate, {true, capacity, &draws.feature}, capacity)
  {
    if (!instance.Get()) return;
    display = static_cast<const InlineDisplayInterface*>(
        instance.ExtensionData(kInlineDisplayInterfaceUri));
    instance.Control("mix") = 0.0f;
    instance.Control("volume") = 100.0f;
    instance.ConnectAudio(false);
    instance.Activate();
  }
  // frames of a sine of the given amplitude (period 400 frames) on both channels.
  void Play(int frames, float amplitude)
  {
    left.resize(static_cast<size_t>(frames));
    for (float& s : left)
    {
      s = amplitude * static_cast<float>(std::sin(phase));
      phase += 2.0 * std::numbers::pi / 400.0;
    }
    right = left;
    instance.FillInputs(left.data(), right.data(), frames);
    instance.Run(frames);
  }
  void PlayFor(double seconds, double sampleRate, int cycle, float amplitude)
  {
    for (long done = 0; done < static_cast<long>(seconds * sampleRate); done += cycle)
      Play(cycle, amplitude);
  }
  const InlineDisplaySurface* Render(uint32_t width, uint32_t maxHeight)
  {
    return display->render(instance.Handle(), width, maxHeight);
  }
};

Picture Copy(const InlineDisplaySurface& s)
{
  return Picture(InlineSurface{s.data, s.width, s.height, s.stride});
}

TEST(InlineDisplay, OfferedAsExtensionDataOnly)
{
  InlineHost host;
  ASSERT_NE(host.instance.Get(), nullptr);
  ASSERT_NE(host.display, nullptr);
  EXPECT_NE(host.display->render, nullptr);
  EXPECT_EQ(host.instance.ExtensionData(LV2_CORE_PREFIX "nothing"), nullptr);
}

// At most 30 requests per second of audio while sound plays, whatever the cycle length and
// rate, and none once silence has settled.
TEST(InlineDisplay, QueueDrawWhileSoundAtMostThirtyPerSecondAndNoneInSilence)
{
  const struct
  {
    double rate;
    int cycle;
  } cases[] = {{48000.0, 64}, {48000.0, 256}, {44100.0, 1024}, {96000.0, 4096}, {8000.0, 4096}};
  for (const auto c : cases)
  {
    InlineHost host(c.rate);
    ASSERT_NE(host.instance.Get(), nullptr);
    host.PlayFor(2.0, c.rate, c.cycle, 0.5f);
    const int sound = host.draws.calls.exchange(0);
    const double cyclesPerSecond = c.rate / c.cycle;
    EXPECT_LE(sound, 2 * 30 + 1) << c.rate << " Hz, cycles of " << c.cycle;
    EXPECT_GE(sound, static_cast<int>(2 * 0.6 * std::min(30.0, cyclesPerSecond)))
        << c.rate << " Hz, cycles of " << c.cycle;

    host.PlayFor(0.5, c.rate, c.cycle, 0.0f);
    for (int settle = 0; settle < 4; ++settle)
      host.Play(c.cycle, 0.0f);
    EXPECT_GE(host.draws.calls.exchange(0), 1) << "the picture of the last sound is asked for";
    host.PlayFor(1.0, c.rate, c.cycle, 0.0f);
    EXPECT_EQ(host.draws.calls.load(), 0) << c.rate << " Hz, cycles of " << c.cycle;
    host.Play(c.cycle, 0.5f);
    EXPECT_EQ(host.draws.calls.load(), 1) << "sound after silence is asked for at once";
  }
}

TEST(InlineDisplay, RenderStaysWithinTheAskedSize)
{
  InlineHost host;
  ASSERT_NE(host.display, nullptr);
  host.PlayFor(0.2, 48000.0, 512, 1.0f);
  const struct
  {
    uint32_t width, maxHeight;
    bool empty;
  } cases[] = {{1, 1, false}, {160, 40, false}, {512, 512, false}, {160, 0, true}, {0, 40, true}};
  for (const auto c : cases)
  {
    const InlineDisplaySurface* s = host.Render(c.width, c.maxHeight);
    if (c.empty)
    {
      EXPECT_EQ(s, nullptr) << c.width << "x" << c.maxHeight;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.width << "x" << c.maxHeight;
    ASSERT_NE(s->data, nullptr);
    EXPECT_EQ(s->width, static_cast<int>(c.width));
    EXPECT_GE(s->height, 1);
    EXPECT_LE(s->height, static_cast<int>(c.maxHeight));
    EXPECT_GE(s->stride, 4 * s->width);
  }
}

// Silence draws a flat line at mid height, a full-scale sine spans the height; the meter
// shows the sound's peak while an editor's scope replies take the effect's own every
// cycle, and is empty in the picture after.
TEST(InlineDisplay, PictureShowsTheTraceAndAPeakOfItsOwn)
{
  InlineHost host;
  ASSERT_NE(host.display, nullptr);
  const LV2_URID request = Own("ScopeRequest");
  for (const uint32_t width : {160u, 512u})
  {
    // An editor asking every cycle: each reply takes the effect's peak in the cycle's end.
    for (int cycle = 0; cycle < 100; ++cycle)
    {
      host.instance.SendObject(request);
      host.Play(512, 1.0f);
    }
    const auto replies = Replies(host.instance, Instance::kAtomBytes);
    ASSERT_EQ(replies.size(), 1u);
    float replyPeak = 0.0f;
    std::memcpy(&replyPeak, replies[0].data() + replies[0].size() - sizeof(float), sizeof(float));
    EXPECT_GT(replyPeak, 0.9f) << "the editor's reply has the peak too";
    const InlineDisplaySurface* loud = host.Render(width, 1000);
    ASSERT_NE(loud, nullptr);
    const Picture sine = Copy(*loud);
    const auto [top, bottom] = sine.TraceExtent(0.5);
    EXPECT_NEAR(top, 0, 1.0) << width;
    EXPECT_NEAR(bottom, sine.height - 1, 1.0) << width;
    EXPECT_TRUE(sine.MeterLit(0)) << "full scale lights the whole meter";

    host.PlayFor(0.2, 48000.0, 512, 0.0f);
    const Picture flat = Copy(*host.Render(width, 1000));
    const auto [high, low] = flat.TraceExtent(0.5);
    EXPECT_LE(low - high, 2) << "not flat at " << width;
    EXPECT_NEAR(high + low, flat.height - 1, 1.0) << "not centred at " << width;
    EXPECT_FALSE(flat.MeterLit(flat.height - 1)) << "the peak was taken by the last picture";
  }
}

// render on the host's GUI thread while run() goes on: ThreadSanitizer reports any race.
TEST(InlineDisplay, RenderWhileRunOnAnotherThread)
{
  InlineHost host;
  ASSERT_NE(host.display, nullptr);
  std::atomic<bool> stop = false;
  std::atomic<int> cycles = 0;
  std::thread audio(
      [&]
      {
        while (!stop.load())
        {
          host.Play(256, 0.8f);
          ++cycles;
        }
      });
  // However the two threads are scheduled, the pictures overlap a good number of cycles.
  int rendered = 0, pictures = 0;
  for (; rendered < 200 || cycles.load() < 100; ++rendered)
    pictures += host.Render(rendered % 2 ? 160u : 300u, 60u) != nullptr ? 1 : 0;
  stop = true;
  audio.join();
  EXPECT_EQ(pictures, rendered);
  EXPECT_GT(host.draws.calls.load(), 0);
}
} // namespace
} // namespace lv2test
