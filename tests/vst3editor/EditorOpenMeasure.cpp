// Editor open to page loaded, through the VST 3 view as a host opens it: createView,
// setFrame with the host's run loop, attached to an X11 window, then the host's loop serviced
// until the window shows the finished page (the same picture as a settled reference: the
// controls built from the parameter document and showing the values). Each round opens the
// editors of three instances one after the other, each while the earlier ones stay open, so
// the first starts the helper and the later ones join it; then closes them all. Also the time
// to attached() returning, to the first non-blank picture, of removed(), and where the helper
// spent the time (its steps, from BRACKLE_HELPER_TIMING, after createView).
// Run under an X server: measure-editor-open.sh.
#include "EditorRig.h"
#include "TimingStats.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

using namespace vst3editor;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr int kEditors = 3;

long long MonotonicMicros()
{
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct EditorStats
{
  TimingStats attached, shown, loaded, removed;
  // The helper's steps, in the order they first came.
  std::vector<std::string> stepOrder;
  std::map<std::string, TimingStats> steps;
};

// The helper's steps since the file was last emptied, in ms after start (first of each kind).
void TakeSteps(const std::string& path, long long startMicros, EditorStats& into)
{
  std::ifstream file(path);
  std::string line;
  std::map<std::string, bool> seen;
  while (std::getline(file, line))
  {
    std::istringstream fields(line);
    std::string step;
    long long at = 0;
    if (!(fields >> step >> at) || seen[step]) continue;
    seen[step] = true;
    if (!into.steps.count(step)) into.stepOrder.push_back(step);
    into.steps[step].values.push_back(static_cast<double>(at - startMicros) / 1000.0);
  }
  std::ofstream(path, std::ios::trunc);
}

// WebKit's first paint of the page and a later repaint may differ in a few edge pixels by a
// few levels; a picture within this many levels (of 255) of the settled one looks the same.
constexpr int kUnseenDifference = 16;

// Whether the picture has more than count colours; stops counting there.
bool MoreColoursThan(const Image& image, size_t count)
{
  std::unordered_set<uint32_t> colours;
  for (uint32_t pixel : image.pixels)
    if (colours.insert(pixel).second && colours.size() > count) return true;
  return false;
}

// Watches a window from a thread of its own, through a connection of its own, as a user's
// eyes would: the host's loop on the main thread is never held up by the captures, so a
// message of the plug-in is handled when it comes, as in a host's event loop.
class WindowWatch
{
public:
  WindowWatch(uint32_t window, const Image& reference, Clock::time_point start)
      : mThread([this, window, &reference, start] { Watch(window, reference, start); })
  {
  }
  ~WindowWatch() { Stop(); }
  void Stop()
  {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  bool Done() const { return mDone; }
  // When the window first showed a picture, and the finished page; only once Done().
  double ShownMs() const { return mShownMs; }
  double LoadedMs() const { return mLoadedMs; }
  // The last capture; only after Stop().
  const Image& Last() const { return mLast; }

private:
  void Watch(uint32_t window, const Image& reference, Clock::time_point start)
  {
    X11Host eyes;
    bool seen = false;
    while (!mStop && eyes.Ok())
    {
      mLast = eyes.CaptureWindow(window);
      const double at = Ms(Clock::now() - start);
      if (!seen && MoreColoursThan(mLast, 50))
      {
        seen = true;
        mShownMs = at;
      }
      if (SameInside(mLast, reference, {}, kUnseenDifference))
      {
        if (!seen) mShownMs = at;
        mLoadedMs = at;
        mDone = true;
        return;
      }
      // A pause between looks, so the X server is not kept busy by them alone.
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }

  std::atomic<bool> mStop{false};
  std::atomic<bool> mDone{false};
  double mShownMs = 0;
  double mLoadedMs = 0;
  Image mLast;
  std::thread mThread;
};

// Opens rig's editor and services every rig's loop (the plug-in keeps the first loop it was
// offered) until the page shows as the reference; false after 20 s.
bool OpenAndWait(EditorRig& rig, std::vector<EditorRig*>& all, const Image& reference,
                 EditorStats& stats, const std::string& timing)
{
  std::ofstream(timing, std::ios::trunc);
  const long long startMicros = MonotonicMicros();
  const auto start = Clock::now();
  std::string why;
  if (!rig.Open(why))
  {
    std::fprintf(stderr, "%s\n", why.c_str());
    return false;
  }
  stats.attached.values.push_back(Ms(Clock::now() - start));
  bool loaded = false;
  Image last;
  {
    WindowWatch watch(rig.X().Window(), reference, start);
    while (!watch.Done() && Clock::now() - start < 20s)
      for (EditorRig* each : all)
        each->Loop().RunOnce(std::chrono::milliseconds(1));
    loaded = watch.Done();
    if (loaded)
    {
      stats.shown.values.push_back(watch.ShownMs());
      stats.loaded.values.push_back(watch.LoadedMs());
    }
    else
    {
      watch.Stop();
      last = watch.Last();
    }
  }
  if (!loaded)
  {
    // What the helper got to and what the window showed, for the report.
    const Box box = DifferenceBox(last, reference, {}, kUnseenDifference);
    std::fprintf(stderr,
                 "  the window shows %zu colours; %zu pixels differ from the reference "
                 "(box %d,%d..%d,%d); written to /tmp/brackle-open-failed.ppm\n",
                 DistinctColours(last), DifferingPixels(last, reference, {}, kUnseenDifference),
                 box.left, box.top, box.right, box.bottom);
    WritePpm(last, "/tmp/brackle-open-failed.ppm");
    std::ifstream steps(timing);
    for (std::string line; std::getline(steps, line);)
      std::fprintf(stderr, "  helper step: %s\n", line.c_str());
    return false;
  }
  TakeSteps(timing, startMicros, stats);
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (!std::getenv("DISPLAY"))
  {
    std::fprintf(stderr, "needs an X server (DISPLAY)\n");
    return 1;
  }
  // The window is watched from a second thread, through its own connection.
  XInitThreads();
  const std::string timing = "/tmp/brackle-open-timing-" + std::to_string(::getpid());
  ::setenv("BRACKLE_HELPER_TIMING", timing.c_str(), 1);
  std::vector<std::unique_ptr<EditorRig>> rigs;
  std::vector<EditorRig*> all;
  std::string error;
  for (int i = 0; i < kEditors; ++i)
  {
    rigs.push_back(std::make_unique<EditorRig>());
    if (!rigs.back()->Create(error))
    {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    all.push_back(rigs.back().get());
  }
  EditorRig& rig = *rigs.front();
  const auto coldStart = Clock::now();
  if (!rig.Open(error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const Image reference = rig.WaitSettled();
  if (reference.Empty())
  {
    std::fprintf(stderr, "the page never settled\n");
    return 1;
  }
  std::printf("first open to settled page (cold, incl. 300 ms of settling): %.1f ms\n",
              Ms(Clock::now() - coldStart));
  rig.Close();
  rig.Loop().RunFor(200ms);

  std::vector<EditorStats> stats(kEditors);
  for (int round = 0; round < rounds; ++round)
  {
    for (int i = 0; i < kEditors; ++i)
      if (!OpenAndWait(*rigs[static_cast<size_t>(i)], all, reference, stats[static_cast<size_t>(i)],
                       timing))
      {
        std::fprintf(stderr, "round %d, editor %d: the page did not load\n", round, i + 1);
        return 1;
      }
    for (int i = kEditors - 1; i >= 0; --i)
    {
      const auto removing = Clock::now();
      rigs[static_cast<size_t>(i)]->Close();
      stats[static_cast<size_t>(i)].removed.values.push_back(Ms(Clock::now() - removing));
    }
    for (EditorRig* each : all)
      each->Loop().RunFor(70ms);
  }
  ::unlink(timing.c_str());
  std::printf("%d rounds of %d editors opened through IPlugView, each while the earlier ones "
              "stay open:\n",
              rounds, kEditors);
  for (int i = 0; i < kEditors; ++i)
  {
    const EditorStats& s = stats[static_cast<size_t>(i)];
    std::printf("editor %d%s:\n", i + 1, i == 0 ? " (starts the helper)" : " (joins it)");
    s.attached.Print("createView .. attached()");
    for (const std::string& step : s.stepOrder)
      s.steps.at(step).Print(("helper: " + step).c_str());
    s.shown.Print("to first non-blank picture");
    s.loaded.Print("to page loaded with values");
    s.removed.Print("removed()");
  }
  return 0;
}
