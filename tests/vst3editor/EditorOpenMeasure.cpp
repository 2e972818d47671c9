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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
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
  bool seen = false;
  for (;;)
  {
    for (EditorRig* each : all)
      each->Loop().RunOnce(std::chrono::milliseconds(1));
    const Image now = rig.X().Capture();
    if (!seen && DistinctColours(now) > 50)
    {
      seen = true;
      stats.shown.values.push_back(Ms(Clock::now() - start));
    }
    if (SameInside(now, reference, {}))
    {
      stats.loaded.values.push_back(Ms(Clock::now() - start));
      break;
    }
    if (Clock::now() - start > 20s)
    {
      // What the helper got to and what the window showed, for the report.
      const Image last = rig.X().Capture();
      std::fprintf(stderr,
                   "  the window shows %zu colours; %zu pixels differ from the reference "
                   "(box %d,%d..%d,%d); written to /tmp/brackle-open-failed.ppm\n",
                   DistinctColours(last), DifferingPixels(last, reference, {}),
                   DifferenceBox(last, reference).left, DifferenceBox(last, reference).top,
                   DifferenceBox(last, reference).right, DifferenceBox(last, reference).bottom);
      WritePpm(last, "/tmp/brackle-open-failed.ppm");
      std::ifstream steps(timing);
      for (std::string line; std::getline(steps, line);)
        std::fprintf(stderr, "  helper step: %s\n", line.c_str());
      return false;
    }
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
