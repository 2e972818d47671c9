// The editor as an LV2 host sees it: the UI module instantiated through lv2ui_descriptor into
// an X11 window, driven by idle calls, and joined to a running plug-in instance only through
// the port protocol; the page checked on screen and driven with real pointer input.
#include "ChildProcesses.h"
#include "LV2UIRig.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <csignal>
#include <sstream>
#include <string>

using namespace lv2ui;

namespace
{
std::string Describe(const Box& box)
{
  std::ostringstream text;
  text << "[" << box.left << "," << box.top << " - " << box.right << "," << box.bottom << ")";
  return text.str();
}

// Libraries of a toolkit mapped into this process, one per line.
std::string ToolkitMappings()
{
  std::ifstream maps("/proc/self/maps");
  std::string line, found;
  while (std::getline(maps, line))
    if (line.find("libgtk") != std::string::npos || line.find("libgdk") != std::string::npos ||
        line.find("webkit") != std::string::npos || line.find("libjavascriptcore") != std::string::npos)
      found += line + "\n";
  return found;
}

class LV2Editor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the editor needs an X server";
    std::string why;
    ASSERT_TRUE(mRig.Create(why)) << why;
  }

  Image OpenSettled()
  {
    std::string why;
    EXPECT_TRUE(mRig.Open(why)) << why;
    if (!mRig.IsOpen()) return {};
    Image shot = mRig.User().WaitSettled(20s);
    EXPECT_FALSE(shot.Empty()) << "the editor window stayed blank or never settled";
    return shot;
  }

  float Plain(int paramIdx, double normalized) const
  {
    float min = 0, max = 0;
    mRig.ParamRange(paramIdx, min, max);
    return static_cast<float>(min + normalized * (max - min));
  }

  Image SetFromHost(int paramIdx, double normalized)
  {
    mRig.SetFromHost(paramIdx, Plain(paramIdx, normalized));
    return mRig.User().WaitSettled(20s);
  }

  // Where a parameter's control is drawn: what a host-side change of it alone alters (taken
  // again when a late repaint elsewhere widened it). The value is restored afterwards.
  Box FindControl(int paramIdx)
  {
    Box box;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
      const float before = mRig.ControlValue(paramIdx);
      float min = 0, max = 0;
      mRig.ParamRange(paramIdx, min, max);
      const Image a = mRig.User().WaitSettled(20s);
      mRig.SetFromHost(paramIdx, before < (min + max) / 2 ? max : min);
      const Image b = mRig.User().WaitSettled(20s);
      mRig.SetFromHost(paramIdx, before);
      mRig.User().WaitSettled(20s);
      box = DifferenceBox(a, b);
      if (!box.Empty() && box.top > kEditorHeight / 2) break;
    }
    return box;
  }

  // One complete gesture on one parameter's port: touch grabbed, at least one write inside
  // the port's range, touch released; the last value written (NaN when there is none).
  float ExpectOneGesture(int paramIdx, const std::vector<UIEvent>& events)
  {
    EXPECT_GE(events.size(), 3u);
    if (events.size() < 3) return NAN;
    EXPECT_EQ(events.front().kind, UIEvent::kTouchGrab);
    EXPECT_EQ(events.back().kind, UIEvent::kTouchRelease);
    float min = 0, max = 0;
    mRig.ParamRange(paramIdx, min, max);
    float last = NAN;
    for (size_t i = 0; i < events.size(); ++i)
    {
      EXPECT_EQ(events[i].port, mRig.ControlPort(paramIdx)) << "event " << i;
      if (i == 0 || i + 1 == events.size()) continue;
      EXPECT_EQ(events[i].kind, UIEvent::kWrite) << "event " << i;
      EXPECT_GE(events[i].value, min);
      EXPECT_LE(events[i].value, max);
      last = events[i].value;
    }
    return last;
  }

  // Services the UI until a gesture has ended (or 10 s passed); what the UI did then.
  std::vector<UIEvent> WaitForGestureEnd()
  {
    std::vector<UIEvent> events;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end)
    {
      for (const UIEvent& e : mRig.TakeEvents())
        events.push_back(e);
      if (!events.empty() && events.back().kind == UIEvent::kTouchRelease) break;
      mRig.RunFor(20ms);
    }
    return events;
  }

  static constexpr int kShading = 12;

  LV2UIRig mRig;
};

// The page loads with the host's five values, announces its size, and moves exactly the
// control the host changes, without writing anything back; no toolkit is loaded here.
TEST_F(LV2Editor, PageShowsTheHostsValuesAndFollowsThem)
{
  const Image defaults = OpenSettled();
  ASSERT_FALSE(defaults.Empty());
  EXPECT_TRUE(WritePpm(defaults, BRACKLE_ARTEFACT_DIR "/lv2-editor.ppm"));
  EXPECT_GT(DistinctColours(defaults), 200u) << "the editor window looks blank";
  ASSERT_EQ(mRig.Resizes().size(), 1u);
  EXPECT_EQ(mRig.Resizes().front(), std::make_pair(kEditorWidth, kEditorHeight));
  EXPECT_EQ(ToolkitMappings(), "");

  const double values[kParamCount] = {0.2, 0.85, 0.6, 0.1, 0.35};
  Image previous = defaults;
  Box boxes[kParamCount];
  for (int id = 0; id < kParamCount; ++id)
  {
    const Image now = SetFromHost(id, values[id]);
    ASSERT_FALSE(now.Empty());
    boxes[id] = DifferenceBox(previous, now, {}, kShading);
    ASSERT_FALSE(boxes[id].Empty()) << "port_event for parameter " << id << " moved nothing";
    previous = now;
  }
  for (int id = 1; id < kParamCount; ++id)
    EXPECT_GE(boxes[id].left, boxes[id - 1].right)
        << "controls overlap or out of index order: " << Describe(boxes[id - 1]) << " "
        << Describe(boxes[id]);
  for (const UIEvent& e : mRig.TakeEvents())
    ADD_FAILURE() << "the UI echoed a host change: event " << e.kind << " on port " << e.port;
  EXPECT_TRUE(WritePpm(previous, BRACKLE_ARTEFACT_DIR "/lv2-editor-host-values.ppm"));

  // A new UI instance shows the values the host holds from its first picture.
  mRig.Close();
  const Image reopened = OpenSettled();
  ASSERT_FALSE(reopened.Empty());
  for (int id = 0; id < kParamCount; ++id)
  {
    EXPECT_TRUE(SameInside(reopened, previous, boxes[id], kShading))
        << "control " << id << " differs after reopening: "
        << DifferingPixels(reopened, previous, boxes[id], kShading) << " pixels";
    EXPECT_FALSE(SameInside(reopened, defaults, boxes[id], kShading)) << "control " << id;
  }
}

struct DragCase
{
  int paramIdx;
  int dx, dy;
  double expected; // normalised: the last write's place in the port's range
};

// A drag is one gesture on the host's side: touch grabbed, plain-unit writes inside the
// port's range, touch released; the page's knob takes 200 px for the whole range, clamped.
TEST_F(LV2Editor, DragIsTouchWritesAndRelease)
{
  ASSERT_FALSE(OpenSettled().Empty());
  const DragCase cases[] = {{3, 60, 0, 0.8}, {1, -20, 20, 0.3}, {4, 0, 300, 0.0}};
  for (const DragCase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "parameter " << c.paramIdx);
    const Box box = FindControl(c.paramIdx);
    ASSERT_FALSE(box.Empty());
    const Image before = mRig.X().Capture();
    mRig.TakeEvents();
    mRig.User().Drag(box.CenterX(), box.CenterY(), c.dx, c.dy);
    const float last = ExpectOneGesture(c.paramIdx, mRig.TakeEvents());
    float min = 0, max = 0;
    mRig.ParamRange(c.paramIdx, min, max);
    EXPECT_NEAR(last, Plain(c.paramIdx, c.expected), 0.011 * (max - min));
    const Image after = mRig.User().WaitSettled(20s);
    EXPECT_GT(DifferingPixels(before, after, box), 0u) << "the knob did not move on screen";
  }
}

// The keyboard and the double-click as in the VST 3 editor: a click focuses a knob without an
// edit, arrows and Page keys step it by 1 % and 10 % of its range, a key the page does not
// take reaches the host's window instead, a double-click restores the port's default; each
// change is one touch gesture with plain-unit writes.
TEST_F(LV2Editor, KeysAndDoubleClickAreGestures)
{
  ASSERT_FALSE(OpenSettled().Empty());
  const Box knob0 = FindControl(0);
  ASSERT_FALSE(knob0.Empty());
  mRig.TakeEvents();
  mRig.User().Click(knob0.CenterX(), knob0.CenterY());
  EXPECT_TRUE(mRig.TakeEvents().empty()) << "a click without movement is no edit";

  struct KeyCase
  {
    unsigned long keysym;
    double expected; // normalised
  } keys[] = {{XK_Right, 0.51}, {XK_Up, 0.52}, {XK_Left, 0.51}, {XK_Page_Down, 0.41}};
  float min = 0, max = 0;
  mRig.ParamRange(0, min, max);
  for (const KeyCase& k : keys)
  {
    SCOPED_TRACE(testing::Message() << "keysym " << k.keysym);
    mRig.User().Tap(k.keysym);
    EXPECT_NEAR(ExpectOneGesture(0, WaitForGestureEnd()), Plain(0, k.expected), 1e-4 * (max - min));
  }
  mRig.X().TakeKeys();
  mRig.User().Tap(XK_z);
  mRig.RunFor(300ms);
  EXPECT_TRUE(mRig.TakeEvents().empty()) << "a key the page does not take made an edit";
  const std::vector<X11Host::Key> hostKeys = mRig.X().TakeKeys();
  EXPECT_TRUE(std::any_of(hostKeys.begin(), hostKeys.end(),
                          [](const X11Host::Key& key) { return key.press && key.keysym == XK_z; }))
      << "the host's window never saw the key";

  struct ResetCase
  {
    int paramIdx;
    double from; // normalised, set by the host first
  } resets[] = {{0, 0.41}, {4, 0.2}};
  for (const ResetCase& r : resets)
  {
    SCOPED_TRACE(testing::Message() << "parameter " << r.paramIdx);
    const Box box = FindControl(r.paramIdx);
    ASSERT_FALSE(box.Empty());
    SetFromHost(r.paramIdx, r.from);
    mRig.TakeEvents();
    mRig.User().DoubleClick(box.CenterX(), box.CenterY());
    const lv2test::Node defaultValue(lilv_port_get(
        lv2test::ThePlugin(),
        lilv_plugin_get_port_by_index(lv2test::ThePlugin(), mRig.ControlPort(r.paramIdx)),
        lv2test::URI(LV2_CORE__default).get()));
    ASSERT_TRUE(defaultValue);
    EXPECT_FLOAT_EQ(ExpectOneGesture(r.paramIdx, WaitForGestureEnd()),
                    lilv_node_as_float(defaultValue.get()));
  }
}

// The page's requests go out as atom messages (the first one of each new page flagged
// fresh, and one flagged fresh when the page reports being loaded, as it may have asked
// before), the plug-in's replies come back from the notify port while audio runs on its own
// thread: the trace shows a signal, keeps following it, and stays put with silence.
TEST_F(LV2Editor, ScopeRepliesReachThePageWhileAudioRuns)
{
  ASSERT_FALSE(OpenSettled().Empty());
  Box controls = FindControl(0);
  for (int id = 1; id < kParamCount; ++id)
  {
    const Box b = FindControl(id);
    controls = {std::min(controls.left, b.left), std::min(controls.top, b.top),
                std::max(controls.right, b.right), std::max(controls.bottom, b.bottom)};
  }
  ASSERT_GT(controls.top, 100);
  const Box display{0, 0, kEditorWidth, controls.top};

  const std::vector<UIMessage> opening = mRig.TakeMessages();
  ASSERT_FALSE(opening.empty()) << "the page sent no request";
  EXPECT_TRUE(opening.front().fresh) << "a new page's first request is not flagged fresh";
  for (size_t i = 0; i < opening.size(); ++i)
    EXPECT_EQ(opening[i].type, lv2test::Own("ScopeRequest")) << "message " << i;

  const Image quiet = mRig.User().WaitSettled(20s);
  mRig.SetSignal(0.0f);
  const Image silence = mRig.User().CaptureAfter(600ms);
  EXPECT_GT(mRig.BlocksProcessed(), 20);
  EXPECT_TRUE(SameInside(quiet, silence, display)) << "silence changed the display";

  mRig.SetSignal(0.5f);
  mRig.TakeRepliesDelivered();
  const Image first = mRig.User().CaptureAfter(600ms);
  const Image second = mRig.User().CaptureAfter(300ms);
  EXPECT_GT(mRig.TakeRepliesDelivered(), 5);
  EXPECT_TRUE(WritePpm(first, BRACKLE_ARTEFACT_DIR "/lv2-editor-signal.ppm"));
  EXPECT_GT(DifferingPixels(quiet, first, display), 500u) << "the trace did not show the signal";
  EXPECT_GT(DifferingPixels(first, second, display), 100u) << "the trace stopped following";
  EXPECT_TRUE(SameInside(quiet, first, controls)) << "the signal moved a control";
  EXPECT_EQ(mRig.AudioThreadAllocations(), 0);
  EXPECT_EQ(mRig.AudioThreadLocks(), 0);
  for (const UIMessage& m : mRig.TakeMessages())
    EXPECT_FALSE(m.fresh) << "a later request is flagged fresh";
}

// A helper that dies or stops answering is replaced while the UI stays open, serviced by the
// host's idle calls alone, none of which waits for the helper: the new page shows the values
// the host holds and asks afresh for the trace.
TEST_F(LV2Editor, DeadOrHungHelperIsReplacedWhileOpen)
{
  ASSERT_FALSE(OpenSettled().Empty());
  const Image before = SetFromHost(2, 0.7);
  ASSERT_FALSE(before.Empty());
  struct Case
  {
    int signal;
    const char* what;
  } cases[] = {{SIGKILL, "dead"}, {SIGSTOP, "hung"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::vector<int> helpers = ChildProcesses();
    ASSERT_EQ(helpers.size(), 1u);
    mRig.TakeMessages();
    mRig.TakeLongestIdle();
    ::kill(helpers[0], c.signal);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    auto replaced = [&]
    {
      const std::vector<int> now = ChildProcesses();
      return now.size() == 1 && now[0] != helpers[0];
    };
    while (!replaced() && std::chrono::steady_clock::now() < deadline)
      mRig.RunFor(100ms);
    ASSERT_TRUE(replaced()) << "the " << c.what << " helper was not replaced";
    const Image again = mRig.User().WaitSettled(20s);
    ASSERT_FALSE(again.Empty());
    EXPECT_LT(DifferingPixels(again, before, {}, kShading), 200u)
        << "the new page does not show what the host holds";
    const std::vector<UIMessage> messages = mRig.TakeMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const UIMessage& m) { return m.fresh; }))
        << "the new page's request is not flagged fresh";
    // The hang is noticed after seconds; no single idle call may wait that long.
    EXPECT_LT(mRig.TakeLongestIdle(), 2s);
  }
}

// Closing leaves nothing behind: no child window in the host's, no helper process; a new
// UI instance opens again, and again with a fresh request.
TEST_F(LV2Editor, ClosedAndReopened)
{
  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_FALSE(OpenSettled().Empty());
    EXPECT_GT(mRig.X().ChildCount(), 0);
    const std::vector<UIMessage> messages = mRig.TakeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.front().fresh);
    EXPECT_FALSE(ChildProcesses().empty()) << "no helper process while open";
    mRig.Close();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ChildProcesses().empty() && std::chrono::steady_clock::now() < deadline)
      mRig.RunFor(50ms);
    EXPECT_TRUE(ChildProcesses().empty())
        << ChildProcesses().size() << " processes outlived the UI";
  }
  EXPECT_EQ(ToolkitMappings(), "");
}
} // namespace
