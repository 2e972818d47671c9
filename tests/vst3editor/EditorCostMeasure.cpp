// Cost of an open editor through the VST 3 view, as a host shows it: the frames that reach the
// X server (XDamage on the host's window; scope frames are those that touch the middle of the
// scope's display), the CPU of every process involved (the helper,
// WebKit's processes, the X server, the host's UI thread) in all and per frame, and the
// proportional memory of the helpers; while the plug-in plays music (accented beats, so the
// meter moves), plays silence, and with the transport stopped; then with a second and a third
// instance's editor open, for the memory each additional editor costs.
// Usage: brackle_vst3editor_cost SECONDS [X_SERVER_PID]. Not a test: it prints figures.
#include "EditorRig.h"
#include "ProcessTree.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vst3editor;
using Clock = std::chrono::steady_clock;

namespace
{
// Counts the updates of one window's pixels on a connection and thread of its own: each report
// is acknowledged at once, so updates closer together than that count as one, as a compositor
// would see them. Updates that touch the scope's box count as scope frames too.
class DamageCounter
{
public:
  DamageCounter(uint32_t window, XRectangle scope) : mScope(scope)
  {
    mDisplay = XOpenDisplay(nullptr);
    int error = 0;
    if (!mDisplay || !XDamageQueryExtension(mDisplay, &mEvent, &error)) return;
    mDamage = XDamageCreate(mDisplay, window, XDamageReportNonEmpty);
    XSync(mDisplay, False);
    mThread = std::thread([this] { Run(); });
  }
  ~DamageCounter()
  {
    mRunning = false;
    if (mThread.joinable()) mThread.join();
    if (mDamage) XDamageDestroy(mDisplay, mDamage);
    if (mDisplay) XCloseDisplay(mDisplay);
  }
  bool Ok() const { return mDamage != 0; }
  long Count() const { return mCount.load(); }
  long ScopeCount() const { return mScopeCount.load(); }

private:
  void Run()
  {
    pollfd fd{ConnectionNumber(mDisplay), POLLIN, 0};
    while (mRunning.load())
    {
      ::poll(&fd, 1, 100);
      while (XPending(mDisplay))
      {
        XEvent event;
        XNextEvent(mDisplay, &event);
        if (event.type != mEvent + XDamageNotify) continue;
        XserverRegion parts = XFixesCreateRegion(mDisplay, nullptr, 0);
        XDamageSubtract(mDisplay, mDamage, None, parts);
        int count = 0;
        XRectangle* rects = XFixesFetchRegion(mDisplay, parts, &count);
        bool scope = false;
        for (int i = 0; i < count && !scope; ++i)
          scope = rects[i].x < mScope.x + mScope.width && mScope.x < rects[i].x + rects[i].width &&
                  rects[i].y < mScope.y + mScope.height && mScope.y < rects[i].y + rects[i].height;
        if (rects) XFree(rects);
        XFixesDestroyRegion(mDisplay, parts);
        XFlush(mDisplay);
        ++mCount;
        if (scope) ++mScopeCount;
      }
    }
  }

  Display* mDisplay = nullptr;
  Damage mDamage = 0;
  int mEvent = 0;
  XRectangle mScope;
  std::atomic<long> mCount{0};
  std::atomic<long> mScopeCount{0};
  std::atomic<bool> mRunning{true};
  std::thread mThread;
};

struct Snapshot
{
  ProcessUsage helpers; // every helper of this process with its WebKit processes
  ProcessUsage server;
  ProcessUsage uiThread;
};

Snapshot Take(pid_t server, long uiThread)
{
  Snapshot s;
  s.helpers = TreeUsage(::getpid());
  if (server > 0) s.server = UsageOf({"/proc/" + std::to_string(server)});
  s.uiThread = UsageOf({"/proc/self/task/" + std::to_string(uiThread)});
  return s;
}

double Percent(double before, double after, double seconds)
{
  return 100.0 * (after - before) / seconds;
}

void Measure(const char* what, EditorRig& rig, DamageCounter& damage, int seconds, pid_t server,
             long uiThread)
{
  rig.Loop().RunFor(5s); // the change shows and settles: the meter's hold and fall included
  const long framesBefore = damage.Count();
  const long scopeBefore = damage.ScopeCount();
  const Snapshot before = Take(server, uiThread);
  rig.Loop().RunFor(std::chrono::seconds(seconds));
  const Snapshot after = Take(server, uiThread);
  const double frames = static_cast<double>(damage.Count() - framesBefore);
  const double scopeFrames = static_cast<double>(damage.ScopeCount() - scopeBefore);
  const std::string self = after.uiThread.cpuSecondsByName.empty()
                               ? std::string()
                               : after.uiThread.cpuSecondsByName.begin()->first;
  double total = 0;
  std::string parts;
  for (const auto& [name, cpu] : after.helpers.cpuSecondsByName)
  {
    if (name == self) continue; // the host process itself: its UI thread is counted below
    const auto it = before.helpers.cpuSecondsByName.find(name);
    const double share =
        Percent(it == before.helpers.cpuSecondsByName.end() ? 0 : it->second, cpu, seconds);
    total += share;
    parts += "  " + name + " " + std::to_string(share).substr(0, 5);
  }
  const double serverShare = Percent(before.server.cpuSeconds, after.server.cpuSeconds, seconds);
  const double uiShare = Percent(before.uiThread.cpuSeconds, after.uiThread.cpuSeconds, seconds);
  total += serverShare + uiShare;
  std::printf(
      "%-8s %6.1f frames/s (scope %5.1f)  CPU %5.1f %% of one core (%s  X server %.2f  "
      "host UI thread %.2f)  %s\n",
      what, frames / seconds, scopeFrames / seconds, total, parts.c_str() + 2, serverShare, uiShare,
      frames > 0
          ? (std::to_string(10.0 * total / (frames / seconds)).substr(0, 5) + " ms CPU per frame")
                .c_str()
          : "no frames");
}

// The editor's processes: every descendant of this one (the host's own pages are not the
// editor's). Memory after every rig's loop ran for settle, which WebKit's own freeing needs
// (an editor measured right after the scope ran shows memory it gives back seconds later).
ProcessUsage EditorMemory();

ProcessUsage SettledEditorMemory(const std::vector<EditorRig*>& rigs, std::chrono::seconds settle)
{
  for (const auto until = Clock::now() + settle; Clock::now() < until;)
    for (EditorRig* each : rigs)
      each->Loop().RunOnce(1ms);
  return EditorMemory();
}

ProcessUsage EditorMemory()
{
  std::vector<std::string> paths;
  for (pid_t pid : DescendantsOf(::getpid()))
    paths.push_back("/proc/" + std::to_string(pid));
  return UsageOf(paths);
}
} // namespace

int main(int argc, char** argv)
{
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const pid_t server = argc > 2 ? static_cast<pid_t>(std::atol(argv[2])) : 0;
  if (!std::getenv("DISPLAY"))
  {
    std::fprintf(stderr, "needs an X server (DISPLAY)\n");
    return 1;
  }
  const long uiThread = ::syscall(SYS_gettid);
  EditorRig rig;
  std::string error;
  if (!rig.Create(error) || !rig.Open(error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  rig.StartAudio(0.0);
  if (rig.WaitSettled().Empty())
  {
    std::fprintf(stderr, "the page never settled\n");
    return 1;
  }
  // The middle of the scope's display: left of the meter, below the brand, above the knobs.
  const XRectangle scope{kEditorWidth / 20, kEditorHeight / 8, kEditorWidth * 3 / 4,
                         kEditorHeight / 3};
  DamageCounter damage(rig.X().Window(), scope);
  if (!damage.Ok())
  {
    std::fprintf(stderr, "no XDamage on this X server\n");
    return 1;
  }
  rig.StartAudio(0.8, true);
  Measure("music", rig, damage, seconds, server, uiThread);
  rig.StartAudio(0.0);
  Measure("silence", rig, damage, seconds, server, uiThread);
  rig.StopAudio();
  Measure("stopped", rig, damage, seconds, server, uiThread);

  // Two more instances' editors, each opened while the earlier ones stay open: what each adds.
  // The instances may share one run loop (the plug-in's registry keeps the first it was
  // offered), so every rig's loop is serviced while a page loads.
  std::vector<EditorRig*> all{&rig};
  std::vector<std::unique_ptr<EditorRig>> more;
  // PSS moves with whatever else on the machine maps the same libraries; the private memory
  // (pages no other process maps) does not.
  constexpr auto kSettle = 15s;
  const ProcessUsage one = SettledEditorMemory(all, kSettle);
  double before = one.pssMiB;
  double privateBefore = one.ussMiB;
  std::printf("PSS of the editor's processes: one editor %.0f MiB (%.0f MiB private)\n", before,
              privateBefore);
  for (int editor = 2; editor <= 3; ++editor)
  {
    const std::set<pid_t> earlier = DescendantsOf(::getpid());
    more.push_back(std::make_unique<EditorRig>());
    EditorRig& next = *more.back();
    if (!next.Create(error) || !next.Open(error))
    {
      std::fprintf(stderr, "editor %d: %s\n", editor, error.c_str());
      return 1;
    }
    all.push_back(&next);
    const ProcessUsage usage = SettledEditorMemory(all, kSettle);
    if (DistinctColours(next.X().Capture()) <= 50)
    {
      std::fprintf(stderr, "editor %d: the page did not show\n", editor);
      return 1;
    }
    const double now = usage.pssMiB;
    // What only the new editor's processes map: a floor of what it adds, whatever else on the
    // machine shares the libraries (which moves PSS).
    std::vector<std::string> added;
    for (pid_t pid : DescendantsOf(::getpid()))
      if (!earlier.count(pid)) added.push_back("/proc/" + std::to_string(pid));
    std::printf("  with editor %d: %.0f MiB (it adds %.0f MiB, private memory %.0f MiB more; %zu "
                "new processes, their private memory %.0f MiB)\n",
                editor, now, now - before, usage.ussMiB - privateBefore, added.size(),
                UsageOf(added).ussMiB);
    before = now;
    privateBefore = usage.ussMiB;
  }
  for (auto it = more.rbegin(); it != more.rend(); ++it)
    (*it)->Close();
  rig.Close();
  return 0;
}
