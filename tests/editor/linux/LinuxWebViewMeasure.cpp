// Figures of the out-of-process editor (run by measure-webview.sh under Xvfb): time from
// OpenWindow to the page loaded, CPU and memory of the helper and WebKit's processes while
// the page polls the scope at its own rate. Not a test: it prints what it measured.
// The replies are those of a plug-in playing music (a new trace and a new peak every time);
// with "steady" as second argument they are the Xvfb test's (moving trace, constant peak).
// BRACKLE_MEASURE_PAGE names another page to measure (a variant of the editor's).
#include "PollRunLoop.h"
#include "XvfbEditor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <numbers>
#include <string_view>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{
// A bass line at 48 kHz with a beat at 120 beats a minute, each beat with its own accent: each
// reply's trace is the last 2048 samples, every fourth, and its peak the largest magnitude since
// the previous reply, so the meter's bar, hold mark and readout move as they do with real audio.
class PlayingEditor final : public TestEditor
{
public:
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override
  {
    if (!mPlaying) return TestEditor::OnMessage(msgTag, ctrlTag, dataSize, data);
    if (msgTag != 1) return false;
    ++mScopePolls;
    const auto now = std::chrono::steady_clock::now();
    if (mStart == std::chrono::steady_clock::time_point{}) mStart = now;
    const long end = static_cast<long>(std::chrono::duration<double>(now - mStart).count() * kRate);
    float reply[513];
    for (int k = 0; k < 512; ++k)
      reply[k] = Sample(end - 2048 + 4 * k);
    float peak = 0.f;
    for (long n = std::max(mLastEnd, end - 48000L); n < end; ++n)
      peak = std::max(peak, std::fabs(Sample(n)));
    mLastEnd = end;
    reply[512] = peak;
    SendArbitraryMsgFromDelegate(2, sizeof reply, reply);
    return true;
  }

  bool mPlaying = true;

private:
  static constexpr double kRate = 48000.0;
  static float Sample(long n)
  {
    const double t = static_cast<double>(n) / kRate;
    const double beats = std::floor(t * 2.0);
    const double beat = t * 2.0 - beats;
    const double accent = 0.45 + 0.55 * std::fabs(std::sin(beats * 12.9898));
    const double envelope = accent * (0.18 + 0.75 * std::exp(-5.0 * beat));
    const double w = 2.0 * std::numbers::pi * 55.0 * t;
    return static_cast<float>(envelope * (0.7 * std::sin(w) + 0.25 * std::sin(3.0 * w + 0.4) +
                                          0.05 * std::sin(17.0 * w)));
  }

  std::chrono::steady_clock::time_point mStart{};
  long mLastEnd = 0;
};

} // namespace

int main(int argc, char** argv)
{
  SetWebViewHelperPath(BRACKLE_TEST_HELPER);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  PollRunLoop loop;
  RunLoopOffer offer(&loop);
  HostWindow host;
  PlayingEditor editor;
  editor.mPlaying = !(argc > 2 && std::string_view(argv[2]) == "steady");
  const char* page = std::getenv("BRACKLE_MEASURE_PAGE");
  editor.mPage = page && *page ? page : std::string(BRACKLE_TEST_WEB_DIR) + "/index.html";

  for (int round = 0; round < 3; ++round)
  {
    const int loads = editor.mLoads;
    const auto start = std::chrono::steady_clock::now();
    editor.OpenWindow(host.Handle());
    if (!loop.RunUntil([&] { return editor.mLoads > loads && !editor.mSocket->IsLoading(); }, 20s))
    {
      std::printf("page did not load\n");
      return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("open %d: OpenWindow to page loaded %.0f ms\n", round + 1, ms);
    if (round < 2) editor.CloseWindow();
  }

  loop.RunFor(2s);
  const pid_t helper = editor.mSocket->HelperPid();
  const ProcessUsage before = TreeUsage(helper);
  const int pollsBefore = editor.mScopePolls;
  loop.RunFor(std::chrono::seconds(seconds));
  const ProcessUsage after = TreeUsage(helper);
  std::printf("scope replies: %s\n", editor.mPlaying ? "music (new trace and peak each time)"
                                                     : "steady (moving trace, constant peak)");
  std::printf("scope polling: %.1f replies/s\n",
              (editor.mScopePolls - pollsBefore) / static_cast<double>(seconds));
  std::printf("helper + WebKit CPU: %.1f %% of one core\n",
              100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds);
  for (const auto& [name, cpu] : after.cpuSecondsByName)
  {
    const auto it = before.cpuSecondsByName.find(name);
    const double was = it == before.cpuSecondsByName.end() ? 0.0 : it->second;
    std::printf("  %s: %.1f %%\n", name.c_str(), 100.0 * (cpu - was) / seconds);
  }
  std::printf("helper + WebKit resident memory: %.0f MiB (%zu processes)\n", after.rssMiB,
              DescendantsOf(helper).size() + 1);
  std::printf("helper + WebKit proportional memory (PSS): %.0f MiB\n", after.pssMiB);
  editor.CloseWindow();
  return 0;
}
