// The editor as an LV2 host sees it: the UI module instantiated through lv2ui_descriptor into
// an X11 window, driven by idle calls, and joined to a running plug-in instance only through
// the port protocol; the page checked on screen and driven with real pointer input.
#include "ChildProcesses.h"
#include "LV2UIRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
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
    const std::vector<UIEvent> events = mRig.TakeEvents();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, UIEvent::kTouchGrab);
    EXPECT_EQ(events.back().kind, UIEvent::kTouchRelease);
    float min = 0, max = 0;
    mRig.ParamRange(c.paramIdx, min, max);
    float last = -1.0f;
    for (size_t i = 0; i < events.size(); ++i)
    {
      EXPECT_EQ(events[i].port, mRig.ControlPort(c.paramIdx)) << "event " << i;
      if (i == 0 || i + 1 == events.size()) continue;
      EXPECT_EQ(events[i].kind, UIEvent::kWrite) << "event " << i;
      EXPECT_GE(events[i].value, min);
      EXPECT_LE(events[i].value, max);
      last = events[i].value;
    }
    EXPECT_NEAR(last, Plain(c.paramIdx, c.expected), 0.011 * (max - min));
    const Image after = mRig.User().WaitSettled(20s);
    EXPECT_GT(DifferingPixels(before, after, box), 0u) << "the knob did not move on screen";
  }
}

// The page's requests go out as atom messages (the first one of each new page flagged
// fresh; the page may ask before it reports being loaded, and its first request after that
// is flagged too), the plug-in's replies come back from the notify port while audio runs on its own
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
