// The editor as a host sees it: IPlugView on an X11 window with the host's run loop, the page
// checked on screen, real pointer and key input, and the host's IComponentHandler.
#include "ChildProcesses.h"
#include "EditorRig.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Steinberg;
using namespace vst3editor;
using Kind = vst3host::ComponentHandler::Kind;

namespace
{
template <class Rect> std::string Describe(const Rect& box)
{
  std::ostringstream text;
  text << "[" << box.left << "," << box.top << " - " << box.right << "," << box.bottom << ")";
  return text.str();
}

class VST3Editor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the editor needs an X server";
    std::string error;
    ASSERT_TRUE(mRig.Create(error)) << error;
  }

  // Opens the editor and waits for the page to settle on screen.
  Image OpenSettled()
  {
    std::string why;
    EXPECT_TRUE(mRig.Open(why)) << why;
    if (!mRig.View()) return {};
    Image shot = mRig.WaitSettled();
    EXPECT_FALSE(shot.Empty()) << "the editor window stayed blank or never settled";
    return shot;
  }

  // Host-side value change, then the settled picture.
  Image SetFromHost(Vst::ParamID id, double normalized)
  {
    mRig.Controller()->setParamNormalized(id, normalized);
    return mRig.WaitSettled();
  }

  // Where a parameter's control is drawn: the part of the picture that a host-side change of
  // that parameter alone alters. The value is restored afterwards.
  // The knobs sit below the display area; a late repaint of anything else (a slow machine,
  // a sanitizer build) would widen the difference, so the measurement is taken again then.
  Box FindControl(Vst::ParamID id)
  {
    Box box;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
      const double before = mRig.Controller()->getParamNormalized(id);
      const Image a = mRig.WaitSettled();
      const Image b = SetFromHost(id, before < 0.5 ? 1.0 : 0.0);
      SetFromHost(id, before);
      box = DifferenceBox(a, b);
      if (!box.Empty() && box.top > kEditorHeight / 2) break;
    }
    return box;
  }

  std::vector<vst3host::ComponentHandler::Event> Edits()
  {
    std::vector<vst3host::ComponentHandler::Event> edits;
    for (const auto& e : mRig.Handler().Events())
      if (e.kind != Kind::kRestart) edits.push_back(e);
    return edits;
  }

  // One complete gesture on one parameter: begin, at least one perform with a value in 0..1,
  // end. Returns the last performed value (or -1).
  double ExpectOneGesture(Vst::ParamID id)
  {
    const auto edits = Edits();
    EXPECT_GE(edits.size(), 3u);
    if (edits.size() < 3) return -1.0;
    EXPECT_EQ(edits.front().kind, Kind::kBegin);
    EXPECT_EQ(edits.back().kind, Kind::kEnd);
    double last = -1.0;
    for (size_t i = 0; i < edits.size(); ++i)
    {
      EXPECT_EQ(edits[i].id, id) << "edit " << i;
      if (i == 0 || i + 1 == edits.size()) continue;
      EXPECT_EQ(edits[i].kind, Kind::kPerform) << "edit " << i;
      EXPECT_GE(edits[i].value, 0.0);
      EXPECT_LE(edits[i].value, 1.0);
      last = edits[i].value;
    }
    return last;
  }

  // Two renderings of the same page may shade an anti-aliased edge a few levels apart
  // (seen on the faceplate's screws under load); a control that moved changes far more.
  static constexpr int kShading = 12;

  EditorRig mRig;
};

// The page loads, gets the parameter document (five controls, in index order) and the values;
// host-side changes move exactly their control; a reopened editor shows the current values.
TEST_F(VST3Editor, PageShowsTheParametersAndFollowsTheHost)
{
  const Image defaults = OpenSettled();
  ASSERT_FALSE(defaults.Empty());
  EXPECT_TRUE(WritePpm(defaults, BRACKLE_ARTEFACT_DIR "/vst3-editor.ppm"));
  EXPECT_GT(DistinctColours(defaults), 200u) << "the editor window looks blank";
  EXPECT_EQ(defaults.width, kEditorWidth);
  EXPECT_EQ(defaults.height, kEditorHeight);

  const double values[kParamCount] = {0.2, 0.85, 0.6, 0.1, 0.35};
  Image previous = defaults;
  Box boxes[kParamCount];
  for (int id = 0; id < kParamCount; ++id)
  {
    const Image now = SetFromHost(static_cast<Vst::ParamID>(id), values[id]);
    ASSERT_FALSE(now.Empty());
    boxes[id] = DifferenceBox(previous, now, {}, kShading);
    ASSERT_FALSE(boxes[id].Empty()) << "setParamNormalized(" << id << ") moved nothing";
    previous = now;
  }
  // Each change touched its own control only, and the controls stand in index order.
  for (int id = 1; id < kParamCount; ++id)
    EXPECT_GE(boxes[id].left, boxes[id - 1].right)
        << "controls overlap or out of index order: " << Describe(boxes[id - 1]) << " "
        << Describe(boxes[id]);
  EXPECT_TRUE(WritePpm(previous, BRACKLE_ARTEFACT_DIR "/vst3-editor-host-values.ppm"));

  // A fresh view on the same instance shows what the host set, from the page's first load.
  mRig.Close();
  const Image reopened = OpenSettled();
  ASSERT_FALSE(reopened.Empty());
  for (int id = 0; id < kParamCount; ++id)
  {
    EXPECT_TRUE(SameInside(reopened, previous, boxes[id], kShading))
        << "control " << id << " differs after reopening, " << Describe(boxes[id]) << ": "
        << DifferingPixels(reopened, previous, boxes[id], kShading) << " pixels";
    EXPECT_FALSE(SameInside(reopened, defaults, boxes[id], kShading)) << "control " << id;
  }
}

struct DragCase
{
  Vst::ParamID id;
  int dx, dy;
  double expected; // the last performed value
};

// The page's knob: travel right or up raises the value, 200 px for the whole range, clamped.
TEST_F(VST3Editor, DragReachesTheComponentHandler)
{
  ASSERT_FALSE(OpenSettled().Empty());
  const DragCase cases[] = {{3, 60, 0, 0.8}, {1, -20, 20, 0.3}, {4, 0, 300, 0.0}};
  for (const DragCase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "parameter " << c.id);
    const Box box = FindControl(c.id);
    ASSERT_FALSE(box.Empty());
    const Image before = mRig.X().Capture();
    mRig.Handler().Clear();
    mRig.Drag(box.CenterX(), box.CenterY(), c.dx, c.dy);
    const double last = ExpectOneGesture(c.id);
    EXPECT_NEAR(last, c.expected, 0.011);
    EXPECT_NEAR(mRig.Controller()->getParamNormalized(c.id), last, 1e-6);
    const Image after = mRig.WaitSettled();
    EXPECT_GT(DifferingPixels(before, after, box), 0u) << "the knob did not move on screen";
  }
}

// Scope replies reach the page while another thread processes audio: the trace changes with a
// signal, not with silence, and keeps changing; the controls stay put; the audio thread
// neither allocates nor locks with the editor open.
TEST_F(VST3Editor, TraceFollowsAudioProcessedOnAnotherThread)
{
  ASSERT_FALSE(OpenSettled().Empty());
  Box controls = FindControl(0);
  for (Vst::ParamID id = 1; id < kParamCount; ++id)
  {
    const Box b = FindControl(id);
    controls = {std::min(controls.left, b.left), std::min(controls.top, b.top),
                std::max(controls.right, b.right), std::max(controls.bottom, b.bottom)};
  }
  ASSERT_GT(controls.top, 100);
  const Box display{0, 0, kEditorWidth, controls.top};

  const Image quiet = mRig.WaitSettled();
  mRig.StartAudio(0.0);
  const Image silence = mRig.CaptureAfter(600ms);
  mRig.StopAudio();
  EXPECT_GT(mRig.BlocksProcessed(), 20);
  EXPECT_TRUE(SameInside(quiet, silence, display)) << "silence changed the display";

  mRig.StartAudio(0.5);
  const Image first = mRig.CaptureAfter(600ms);
  const Image second = mRig.CaptureAfter(300ms);
  mRig.StopAudio();
  EXPECT_TRUE(WritePpm(first, BRACKLE_ARTEFACT_DIR "/vst3-editor-signal.ppm"));
  EXPECT_GT(DifferingPixels(quiet, first, display), 500u) << "the trace did not show the signal";
  EXPECT_GT(DifferingPixels(first, second, display), 100u) << "the trace stopped following";
  EXPECT_TRUE(SameInside(quiet, first, controls)) << "the signal moved a control";
  EXPECT_EQ(mRig.AudioThreadAllocations(), 0);
  EXPECT_EQ(mRig.AudioThreadLocks(), 0);
}

// Fixed size for this product: the host may ask, not resize; constraints clamp to the range.
TEST_F(VST3Editor, SizeAndResizeAnswers)
{
  ASSERT_NE(mRig.CreateView(), nullptr);
  IPlugView* view = mRig.View();
  for (const char* type : {"HWND", "NSView", "X11EmbedWindowID "})
    EXPECT_EQ(view->isPlatformTypeSupported(type), kResultFalse) << type;
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->attached(mRig.X().Handle(), kPlatformTypeHWND), kResultFalse);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultTrue);
  EXPECT_EQ(Describe(size), Describe(ViewRect(0, 0, kEditorWidth, kEditorHeight)));
  EXPECT_EQ(view->canResize(), kResultFalse);

  ASSERT_EQ(mRig.Attach(), kResultTrue);
  ASSERT_FALSE(mRig.WaitSettled().Empty());
  ViewRect smaller(0, 0, 800, 500);
  EXPECT_EQ(view->onSize(&smaller), kResultFalse);
  EXPECT_EQ(view->onSize(nullptr), kResultFalse);
  IPlugViewContentScaleSupport* scale = nullptr;
  ASSERT_EQ(
      view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)),
      kResultOk);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultTrue);
  scale->release();
  mRig.Loop().RunFor(300ms);
  int width = 0, height = 0;
  ASSERT_TRUE(mRig.X().EmbeddedSize(width, height));
  EXPECT_EQ(width, kEditorWidth);
  EXPECT_EQ(height, kEditorHeight);
  ASSERT_EQ(view->getSize(&size), kResultTrue);
  EXPECT_EQ(Describe(size), Describe(ViewRect(0, 0, kEditorWidth, kEditorHeight)));
  EXPECT_TRUE(mRig.Frame().ResizeRequests().empty());
}

// The host's proposed size comes back clamped to 341..3072 x 209..1881.
TEST_F(VST3Editor, SizeConstraintClampsToTheRange)
{
  ASSERT_NE(mRig.CreateView(), nullptr);
  IPlugView* view = mRig.View();
  struct ConstraintCase
  {
    ViewRect in, out;
  } constraints[] = {{{10, 20, 110, 120}, {10, 20, 351, 229}},
                     {{0, 0, 800, 600}, {0, 0, 800, 600}},
                     {{5, 5, 5005, 3005}, {5, 5, 3077, 1886}}};
  for (auto& c : constraints)
  {
    EXPECT_EQ(view->checkSizeConstraint(&c.in), kResultTrue);
    EXPECT_EQ(Describe(c.in), Describe(c.out));
  }
}

// removed() lets go of the host's window and the view's release gives the run loop back;
// the editor opens again, repeatedly, with a working page.
TEST_F(VST3Editor, RemovedAndReopened)
{
  for (int round = 0; round < 3; ++round)
  {
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_FALSE(OpenSettled().Empty());
    EXPECT_GT(mRig.Loop().EventHandlerCount(), 0u) << "the view does not use the host's loop";
    EXPECT_EQ(mRig.View()->removed(), kResultTrue);
    // The web view has let go of the host's window before removed() returned.
    int width = 0, height = 0;
    EXPECT_FALSE(mRig.X().EmbeddedSize(width, height)) << "the helper's view is still embedded";
    EXPECT_LE(DistinctColours(mRig.X().Capture()), 2u) << "the page still shows after removed()";
    // The instance lets the view go with its last reference.
    mRig.ReleaseView();
    mRig.Loop().RunFor(100ms);
    EXPECT_EQ(mRig.Loop().EventHandlerCount(), 0u) << "a handler outlived the view";
    EXPECT_EQ(mRig.Loop().TimerCount(), 0u) << "a timer outlived the view";
    mRig.X().DestroyWindow();
  }
  // Nothing the editor started outlives the instance.
  mRig.DestroyInstance();
  EXPECT_TRUE(mRig.Loop().RunUntil([] { return ChildProcesses().empty(); }, 5s))
      << ChildProcesses().size() << " processes left behind";
}

// Hosts may attach the same view again after removed(), to a new window.
TEST_F(VST3Editor, SameViewAttachedAgain)
{
  const Image first = OpenSettled();
  ASSERT_FALSE(first.Empty());
  EXPECT_EQ(mRig.View()->removed(), kResultTrue);
  ASSERT_EQ(mRig.Attach(), kResultTrue);
  Image again = mRig.WaitSettled();
  ASSERT_FALSE(again.Empty()) << "the reattached view shows nothing";
  // On a loaded machine the page may still repaint after three equal captures; a picture
  // that differs is taken again, a few times, before it counts as different.
  for (int retake = 0; retake < 3 && !SameInside(first, again, {}, kShading); ++retake)
  {
    Image later = mRig.WaitSettled();
    if (!later.Empty()) again = std::move(later);
  }
  const bool same = SameInside(first, again, {}, kShading);
  EXPECT_TRUE(same) << DifferingPixels(first, again, {}, kShading) << " pixels differ in "
                    << Describe(DifferenceBox(first, again, {}, kShading));
  if (!same)
  {
    WritePpm(first, BRACKLE_ARTEFACT_DIR "/vst3-editor-attach-first.ppm");
    WritePpm(again, BRACKLE_ARTEFACT_DIR "/vst3-editor-attach-again.ppm");
  }
}

// A host that destroys its window before calling removed(): no crash, no hang, and the
// editor opens again.
TEST_F(VST3Editor, HostWindowGoneBeforeRemoved)
{
  ASSERT_FALSE(OpenSettled().Empty());
  mRig.X().DestroyWindow();
  mRig.Loop().RunFor(200ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mRig.View()->removed(), kResultTrue);
  mRig.ReleaseView();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "removed() hung";
  EXPECT_FALSE(OpenSettled().Empty());
}

// Typing on the focused page: arrows step the focused knob by 1 % through the host's
// handler; a key the page does not take changes nothing; keys the host sends to the view are
// not taken (kResultFalse), so the host keeps them.
TEST_F(VST3Editor, KeysOnTheFocusedPageAndFromTheHost)
{
  ASSERT_FALSE(OpenSettled().Empty());
  const Box box = FindControl(0);
  ASSERT_FALSE(box.Empty());
  mRig.Handler().Clear();
  mRig.Click(box.CenterX(), box.CenterY());
  EXPECT_TRUE(Edits().empty()) << "a click without movement is no edit";

  struct KeyCase
  {
    unsigned long keysym;
    double expected;
  } keys[] = {{XK_Right, 0.51}, {XK_Up, 0.52}, {XK_Left, 0.51}, {XK_Page_Down, 0.41}};
  for (const KeyCase& k : keys)
  {
    SCOPED_TRACE(testing::Message() << "keysym " << k.keysym);
    mRig.Handler().Clear();
    mRig.Tap(k.keysym);
    EXPECT_NEAR(ExpectOneGesture(0), k.expected, 1e-9);
  }
  mRig.Handler().Clear();
  const Image before = mRig.WaitSettled();
  mRig.Tap(XK_a);
  mRig.Tap(XK_Tab);
  EXPECT_TRUE(Edits().empty());

  struct HostKey
  {
    char16 key;
    int16 keyCode;
    int16 modifiers;
  } hostKeys[] = {{u'a', 0, 0}, {0, 7, 0}, {0, 11, 0}, {0, 24, 1}, {0, 128, 4}, {u'\u00e9', 0, 0}};
  for (const HostKey& k : hostKeys)
  {
    EXPECT_EQ(mRig.View()->onKeyDown(k.key, k.keyCode, k.modifiers), kResultFalse)
        << "key code " << k.keyCode;
    EXPECT_EQ(mRig.View()->onKeyUp(k.key, k.keyCode, k.modifiers), kResultFalse)
        << "key code " << k.keyCode;
  }
  const Image after = mRig.WaitSettled();
  EXPECT_TRUE(Edits().empty());
  EXPECT_TRUE(SameInside(before, after, box)) << "a key the page does not take moved the knob";
}
// Services the loop until the host has seen a gesture end (or 10 s passed); the edits then.
std::vector<vst3host::ComponentHandler::Event> WaitForGestureEnd(EditorRig& rig)
{
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end)
  {
    for (const auto& e : rig.Handler().Events())
      if (e.kind == Kind::kEnd) return rig.Handler().Events();
    rig.Loop().RunFor(20ms);
  }
  return rig.Handler().Events();
}

// The keyboard of a plug-in window of native controls: a click gives a knob a visible focus
// ring, Tab and Shift+Tab move the focus round the five knobs, the focused knob takes the keys
// that move it, and every other key reaches the host's window as if no page were in it (also
// with a window manager: tests/vst3editor/with-openbox.sh runs this test under openbox).
TEST_F(VST3Editor, KeyboardLikeANativePluginWindow)
{
  ASSERT_FALSE(OpenSettled().Empty());
  const Box knob0 = FindControl(0);
  ASSERT_FALSE(knob0.Empty());
  const Image unfocused = mRig.WaitSettled();
  // Under a window manager the click itself must bring the keyboard to the host's window.
  if (std::getenv("BRACKLE_WINDOW_MANAGER")) mRig.X().Unfocus();
  mRig.Click(knob0.CenterX(), knob0.CenterY());
  const Image focused = mRig.WaitSettled();
  const Box ring = DifferenceBox(unfocused, focused, {}, kShading);
  EXPECT_FALSE(ring.Empty()) << "the clicked knob shows no focus";
  EXPECT_TRUE(ring.left <= knob0.left && ring.right >= knob0.right && ring.top <= knob0.top &&
              ring.bottom >= knob0.bottom && ring.right - ring.left < kEditorWidth / 4)
      << "the focus ring " << Describe(ring) << " is not around the knob " << Describe(knob0);

  struct Step
  {
    bool backwards;
    unsigned long key;
    Vst::ParamID expectedId;
    double expectedValue;
  } steps[] = {{false, XK_Right, 1, 0.51}, {false, XK_Right, 2, 0.01}, {false, XK_Page_Up, 3, 0.6},
               {false, XK_Left, 4, 0.99},  {false, XK_Home, 0, 0.0},   {true, XK_End, 4, 1.0},
               {true, XK_Down, 3, 0.59}};
  for (const Step& step : steps)
  {
    SCOPED_TRACE(testing::Message()
                 << (step.backwards ? "Shift+Tab" : "Tab") << ", keysym " << step.key);
    mRig.Handler().Clear();
    mRig.Tap(XK_Tab, step.backwards ? std::vector<unsigned long>{XK_Shift_L}
                                    : std::vector<unsigned long>{});
    mRig.Tap(step.key, {});
    WaitForGestureEnd(mRig);
    EXPECT_NEAR(ExpectOneGesture(step.expectedId), step.expectedValue, 1e-9);
  }
  // Only the Shift presses around the backward Tabs went to the host.
  for (const X11Host::Key& key : mRig.WaitHostKeys(100, 500ms))
    EXPECT_TRUE(key.keysym == XK_Shift_L) << "the host got keysym " << key.keysym;

  // Knob 3 has the focus. Modifier keys go to the host with the rest.
  struct HostKey
  {
    unsigned long keysym;
    std::vector<unsigned long> modifiers;
    unsigned state;
  } hostKeys[] = {{XK_space, {}, 0},
                  {XK_s, {XK_Control_L}, ControlMask},
                  {XK_a, {XK_Control_L}, ControlMask},
                  {XK_z, {}, 0},
                  {XK_Escape, {}, 0},
                  {XK_Right, {XK_Control_L}, ControlMask},
                  {XK_F1, {}, 0}};
  mRig.Handler().Clear();
  for (const HostKey& k : hostKeys)
  {
    SCOPED_TRACE(testing::Message() << "keysym " << k.keysym);
    mRig.Tap(k.keysym, k.modifiers);
    const size_t expected = 2 + 2 * k.modifiers.size();
    const std::vector<X11Host::Key> got = mRig.WaitHostKeys(expected);
    EXPECT_EQ(got.size(), expected) << "first keysym " << (got.empty() ? 0 : got[0].keysym);
    const auto press =
        std::find_if(got.begin(), got.end(),
                     [&](const X11Host::Key& key) { return key.press && key.keysym == k.keysym; });
    ASSERT_NE(press, got.end()) << "the host never saw the key pressed";
    EXPECT_EQ(press->state & (ShiftMask | ControlMask | Mod1Mask), k.state);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                            [&](const X11Host::Key& key)
                            { return !key.press && key.keysym == k.keysym; }))
        << "the host never saw the key released";
  }
  EXPECT_TRUE(Edits().empty()) << "a key left to the host moved a knob";

  // A click beside the knobs takes their focus away: the arrows go to the host too.
  mRig.Click(kEditorWidth / 2, 40);
  mRig.WaitHostKeys(100, 300ms);
  mRig.Tap(XK_Left, {});
  const std::vector<X11Host::Key> left = mRig.WaitHostKeys(2);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].keysym, static_cast<unsigned long>(XK_Left));
  EXPECT_TRUE(Edits().empty());
}
} // namespace
