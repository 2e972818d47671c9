// The editor view against a stand-in owner: platform type, size answers, constraints,
// key translation (with the Reaper rule) and the owner's reference and view bookkeeping.
#include "IPlugVST3View.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Steinberg;

namespace
{
// Plays the plug-in side of the view template, so the tests can drive the view as a host would and
// look at both ends. Its plain fields are set by a test to choose the owner's answers, and its
// counters and vectors record what the view called. The view asks it again on later calls, so a
// test may change a field halfway and expect a new answer. It is not freed when its count drops to
// zero: it lives on the test's stack and must outlive the view, which calls back into it while
// being destroyed.
struct FakeOwner
{
  bool hasUI = true;
  bool hostResize = false;
  int width = 1024, height = 627;
  EHost host = kHostUnknown;
  int refs = 0;
  IPlugView* view = nullptr;
  std::vector<void*> opened;
  int closed = 0;
  std::vector<std::pair<int, int>> resized;
  std::vector<IKeyPress> keys;
  bool keyResult = false;

  bool HasUI() const { return hasUI; }
  bool GetHostResize() const { return hostResize; }
  int GetEditorWidth() const { return width; }
  int GetEditorHeight() const { return height; }
  EHost GetHost() const { return host; }
  // True when the size was already inside the limits, as the editor delegate answers.
  bool ConstrainEditorResize(int& w, int& h) const
  {
    // The limits are applied in place, so the caller's values change even when the answer is
    // false: 100x100 becomes 341x209 and returns false.
    const int w0 = w, h0 = h;
    w = std::clamp(w, 341, 3072);
    h = std::clamp(h, 209, 1881);
    return w == w0 && h == h0;
  }
  void* OpenWindow(void* parent)
  {
    opened.push_back(parent);
    // Handing the parent back gives the view a non-null window for a non-null parent.
    return parent;
  }
  void CloseWindow() { ++closed; }
  void OnParentWindowResize(int w, int h) { resized.emplace_back(w, h); }
  bool OnKeyDown(const IKeyPress& key)
  {
    keys.push_back(key);
    return keyResult;
  }
  // Both directions land in the same list, so a key pressed and let go counts as two entries.
  bool OnKeyUp(const IKeyPress& key) { return OnKeyDown(key); }
  uint32 addRef() { return static_cast<uint32>(++refs); }
  uint32 release() { return static_cast<uint32>(--refs); }
  void SetEditorView(IPlugView* v, IPlugFrame*) { view = v; }
  IPlugView* GetEditorView() const { return view; }
};

using View = IPlugVST3View<FakeOwner>;

// The view is held by a raw pointer because its last release is what is tested. The queried
// interface adds a reference of its own, and both must be given back before the view lets go of
// the owner and clears its registration.
TEST(IPlugVST3View, LifetimeHoldsTheOwnerAndRegistersTheView)
{
  FakeOwner owner;
  auto* view = new View(owner);
  EXPECT_EQ(owner.refs, 1);
  EXPECT_EQ(owner.view, view);
  IPlugViewContentScaleSupport* scale = nullptr;
  ASSERT_EQ(
      view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)),
      kResultOk);
  EXPECT_EQ(scale->setContentScaleFactor(2.f), kResultOk);
  scale->release();
  view->release();
  EXPECT_EQ(owner.refs, 0);
  EXPECT_EQ(owner.view, nullptr);
}

TEST(IPlugVST3View, PlatformSizeAndResizeAnswers)
{
  FakeOwner owner;
  // owned() takes over the reference the view is born with; adding another would leak it.
  IPtr<View> view = owned(new View(owner));
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  // The cast keeps the list's element type uniform; a bare nullptr would stop its deduction.
  for (FIDString other :
       {kPlatformTypeHWND, kPlatformTypeNSView, "", static_cast<const char*>(nullptr)})
    EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse);
  // The handle is only stored and compared, so any non-null number will do.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeHWND), kResultFalse);
  EXPECT_TRUE(owner.opened.empty());
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID),
            kResultTrue);
  ASSERT_EQ(owner.opened.size(), 1u);
  EXPECT_EQ(owner.opened[0], reinterpret_cast<void*>(0x1234));

  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultTrue);
  EXPECT_EQ(size.left, 0);
  EXPECT_EQ(size.top, 0);
  EXPECT_EQ(size.right, 1024);
  EXPECT_EQ(size.bottom, 627);
  EXPECT_EQ(view->canResize(), kResultFalse);
  ViewRect request(0, 0, 800, 500);
  EXPECT_EQ(view->onSize(&request), kResultFalse);
  EXPECT_TRUE(owner.resized.empty());

  // 100x100 grows to the minimum of 341x209 with the top left corner kept: right is 10 + 341 =
  // 351, bottom 20 + 209 = 229.
  ViewRect small(10, 20, 110, 120);
  EXPECT_EQ(view->checkSizeConstraint(&small), kResultTrue);
  EXPECT_EQ(small.right, 351);
  EXPECT_EQ(small.bottom, 229);
  ViewRect fine(0, 0, 800, 600);
  view->checkSizeConstraint(&fine);
  EXPECT_EQ(fine.right, 800);
  EXPECT_EQ(fine.bottom, 600);

  owner.hostResize = true;
  EXPECT_EQ(view->canResize(), kResultTrue);
  EXPECT_EQ(view->onSize(&request), kResultTrue);
  // Exactly one entry: the same request, refused above while resizing was off, left no trace.
  EXPECT_EQ(owner.resized, (std::vector<std::pair<int, int>>{{800, 500}}));
  // Asked while resizing is on, so the refusal can only be due to the null pointer.
  EXPECT_EQ(view->onSize(nullptr), kResultFalse);

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(owner.closed, 1);

  owner.hasUI = false;
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(view->getSize(&size), kResultFalse);
  EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
}

// With code 0 or 57 the character decides, letters in upper case; 58 and -3 ignore it and give 0.
// The rows from 24 to 51 lie at code + 72 (24 gives 96, 0x60), and those from 128 at code - 80
// (170 gives 90).
TEST(IPlugVST3View, VirtualKeyTable)
{
  const struct
  {
    int16 code;
    char ascii;
    int vk;
  } cases[] = {
      {0, 'a', 0x41}, {0, 'Z', 'Z'}, {0, '5', '5'}, {0, '#', 0},   {57, 'q', 0x51}, {1, 0, 0x08},
      {2, 0, 0x09},   {3, 0, 0x0C},  {4, 0, 0x0D},  {19, 0, 0x0D}, {5, 0, 0x13},    {6, 0, 0x1B},
      {7, 0, 0x20},   {8, 0, 0x22},  {16, 0, 0x22}, {9, 0, 0x23},  {10, 0, 0x24},   {11, 0, 0x25},
      {12, 0, 0x26},  {13, 0, 0x27}, {14, 0, 0x28}, {15, 0, 0x21}, {17, 0, 0x29},   {18, 0, 0x2A},
      {20, 0, 0x2C},  {21, 0, 0x2D}, {22, 0, 0x2E}, {23, 0, 0x2F}, {24, 0, 0x60},   {33, 0, 0x69},
      {34, 0, 0x6A},  {35, 0, 0x6B}, {36, 0, 0x6C}, {37, 0, 0x6D}, {38, 0, 0x6E},   {39, 0, 0x6F},
      {40, 0, 0x70},  {51, 0, 0x7B}, {52, 0, 0x90}, {53, 0, 0x91}, {54, 0, 0x10},   {55, 0, 0x11},
      {56, 0, 0x12},  {58, 'a', 0},  {127, 0, 0},   {-3, 'a', 0},  {128, 0, 0x30},  {170, 0, 90},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VST3KeyCodeToVK(c.code, c.ascii), c.vk) << c.code << " " << c.ascii;
}

// The arguments are character, key code and modifier bits. A key without a character still gets
// text when its key is a digit or the space, but not on the number pad.
TEST(IPlugVST3View, KeyMessagesBecomeKeyPresses)
{
  IKeyPress a = TranslateVST3KeyMessage(u'a', 0, 0);
  EXPECT_EQ(a.VK, 0x41);
  EXPECT_STREQ(a.utf8, "a");
  IKeyPress zero = TranslateVST3KeyMessage(0, 128, 0);
  EXPECT_EQ(zero.VK, 0x30);
  EXPECT_STREQ(zero.utf8, "0");
  IKeyPress pad = TranslateVST3KeyMessage(0, 24, 1 | 2 | 4 | 8);
  EXPECT_EQ(pad.VK, 0x60);
  EXPECT_STREQ(pad.utf8, "");
  EXPECT_TRUE(pad.S && pad.A && pad.C);
  // Bit 8 alone sets none of the three flags.
  IKeyPress ctrlOnly = TranslateVST3KeyMessage(u'x', 0, 8);
  EXPECT_FALSE(ctrlOnly.S || ctrlOnly.A || ctrlOnly.C);
  IKeyPress space = TranslateVST3KeyMessage(0, 7, 0);
  EXPECT_EQ(space.VK, 0x20);
  EXPECT_STREQ(space.utf8, " ");
  // A character outside ASCII yields neither text nor a key.
  IKeyPress accent = TranslateVST3KeyMessage(u'\u00e9', 0, 0);
  EXPECT_STREQ(accent.utf8, "");
  EXPECT_EQ(accent.VK, 0);
}

TEST(IPlugVST3View, ReaperGetsOnlyTheSpaceKey)
{
  FakeOwner owner;
  IPtr<View> view = owned(new View(owner));
  owner.keyResult = true;
  EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultTrue);
  EXPECT_EQ(view->onKeyUp(u'a', 0, 0), kResultTrue);
  EXPECT_EQ(owner.keys.size(), 2u);
  // The view's result follows the owner's answer, not merely the fact that it was called.
  owner.keyResult = false;
  EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);

  owner.host = kHostReaper;
  owner.keys.clear();
  // The owner would accept the key, so the refusal below comes from the host rule alone.
  owner.keyResult = true;
  EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
  EXPECT_TRUE(owner.keys.empty()) << "the hook must not be called";
  EXPECT_EQ(view->onKeyDown(0, 7, 1), kResultTrue);
  ASSERT_EQ(owner.keys.size(), 1u);
  EXPECT_EQ(owner.keys[0].VK, 0x20);
  EXPECT_STREQ(owner.keys[0].utf8, " ");
  EXPECT_TRUE(owner.keys[0].S);
}
} // namespace
