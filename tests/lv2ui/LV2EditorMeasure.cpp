// What the editor costs through the LV2 UI, as an LV2 host shows it: instantiate to the page
// loaded with its values (the same picture as a settled reference), with the host's idle
// calls about every 10 ms; then the CPU of the open editor (the helper with WebKit's
// processes, the X server, the host's UI thread) while the plug-in plays a sine and silence.
// Usage: brackle_lv2editor_measure ROUNDS SECONDS [X_SERVER_PID]. Not a test: it
// prints figures; measure-lv2-editor.sh runs it.
#include "LV2UIRig.h"
#include "ProcessTree.h"
#include "TimingStats.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

using namespace lv2ui;
using Clock = std::chrono::steady_clock;

namespace
{
double CpuOf(const std::vector<std::string>& paths)
{
  return UsageOf(paths).cpuSeconds;
}

std::vector<std::string> HelperPaths()
{
  std::vector<std::string> paths;
  for (pid_t pid : DescendantsOf(::getpid()))
    paths.push_back("/proc/" + std::to_string(pid));
  return paths;
}

void MeasureCpu(const char* what, LV2UIRig& rig, int seconds, pid_t server, pid_t uiThread)
{
  const std::string ui = "/proc/self/task/" + std::to_string(uiThread);
  const std::string x = "/proc/" + std::to_string(server);
  const std::vector<std::string> helpers = HelperPaths();
  const double helpers0 = CpuOf(helpers), ui0 = CpuOf({ui}), x0 = server > 0 ? CpuOf({x}) : 0;
  const auto start = Clock::now();
  rig.RunFor(std::chrono::seconds(seconds));
  const double span = std::chrono::duration<double>(Clock::now() - start).count();
  const double h = 100 * (CpuOf(helpers) - helpers0) / span;
  const double u = 100 * (CpuOf({ui}) - ui0) / span;
  const double s = server > 0 ? 100 * (CpuOf({x}) - x0) / span : 0;
  std::printf("%-8s CPU %5.1f %% of one core (helper and WebKit %.1f, X server %.1f, host UI "
              "thread %.1f), %d replies a second\n",
              what, h + u + s, h, s, u, static_cast<int>(rig.TakeRepliesDelivered() / span));
}
} // namespace

int main(int argc, char** argv)
{
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  const pid_t server = argc > 3 ? static_cast<pid_t>(std::atoi(argv[3])) : 0;
  if (!std::getenv("DISPLAY"))
  {
    std::fprintf(stderr, "needs an X server (DISPLAY)\n");
    return 1;
  }
  LV2UIRig rig;
  std::string error;
  if (!rig.Create(error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const auto coldStart = Clock::now();
  if (!rig.Open(error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const Image reference = rig.User().WaitSettled(20s);
  if (reference.Empty())
  {
    std::fprintf(stderr, "the page never settled\n");
    return 1;
  }
  std::printf("first open to settled page (cold, incl. 300 ms of settling): %.1f ms\n",
              Ms(Clock::now() - coldStart));
  rig.Close();
  rig.RunFor(300ms);

  TimingStats instantiated, shown, loaded, cleaned;
  for (int round = 0; round < rounds; ++round)
  {
    const auto start = Clock::now();
    if (!rig.Open(error))
    {
      std::fprintf(stderr, "round %d: %s\n", round, error.c_str());
      return 1;
    }
    instantiated.values.push_back(Ms(Clock::now() - start));
    double firstPicture = 0, pageLoaded = 0;
    if (!rig.User().TimeUntilShown(reference, start, 10ms,
                                   firstPicture, pageLoaded, 20s))
    {
      std::fprintf(stderr, "round %d: the page did not load\n", round);
      return 1;
    }
    shown.values.push_back(firstPicture);
    loaded.values.push_back(pageLoaded);
    const auto closing = Clock::now();
    rig.Close();
    cleaned.values.push_back(Ms(Clock::now() - closing));
    rig.RunFor(200ms);
  }
  std::printf("%d openings of the editor through the LV2 UI (warm):\n", rounds);
  instantiated.Print("instantiate()");
  shown.Print("to first non-blank picture");
  loaded.Print("to page loaded with values");
  cleaned.Print("cleanup()");

  if (!rig.Open(error) || rig.User().WaitSettled(20s).Empty())
  {
    std::fprintf(stderr, "the editor did not open for the CPU figures\n");
    return 1;
  }
  const pid_t uiThread = static_cast<pid_t>(::syscall(SYS_gettid));
  rig.SetSignal(0.5f);
  MeasureCpu("sine", rig, seconds, server, uiThread);
  rig.SetSignal(0.0f);
  rig.RunFor(1s);
  MeasureCpu("silence", rig, seconds, server, uiThread);
  return 0;
}
