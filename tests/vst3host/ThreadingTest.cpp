// An audio thread and a UI thread at once, as a host runs them: process() on one thread
// while the other sets parameters, reads them back and saves and restores the state.
// Meant for ThreadSanitizer; in other builds it checks that nothing breaks.
#include "HostRig.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
TEST(Threads, ProcessWhileTheUiThreadEditsAndSaves)
{
  Rig rig;
  ASSERT_TRUE(rig.Start(WidestSampleSize(), 256));
  const auto params = rig.plug->Parameters();
  std::vector<char> state;
  ASSERT_TRUE(rig.plug->SaveState(state));

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<bool> finite{true};
  std::thread audio(
      [&]
      {
        int n = 0;
        while (!stop.load(std::memory_order_relaxed) || n < 50)
        {
          rig.buffers.InputChanges().Add(params[static_cast<size_t>(n) % params.size()].id, 0,
                                         (n % 10) / 10.0);
          rig.FeedSine(256);
          rig.Process(256);
          if (!(rig.OutputPeak(256) <= 4.0)) finite = false;
          ++n;
          blocks.store(n, std::memory_order_relaxed);
        }
      });

  IEditController* controller = rig.plug->Controller();
  for (int i = 0; i < 300; ++i)
  {
    const auto& p = params[static_cast<size_t>(i) % params.size()];
    controller->setParamNormalized(p.id, (i % 7) / 7.0);
    (void)controller->getParamNormalized(p.id);
    std::vector<char> saved;
    EXPECT_TRUE(rig.plug->SaveState(saved));
    if (i % 25 == 0) rig.plug->LoadState(state);
  }
  stop = true;
  audio.join();
  EXPECT_GE(blocks.load(), 50);
  EXPECT_TRUE(finite.load());
}
} // namespace
