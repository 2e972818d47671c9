// Failures of a product's overrides reach the host as result codes, never as exceptions,
// and the instance goes on working afterwards.
#include "IPlugVST3View.h"
#include "TestPlugs.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
// A plug-in whose overrides throw while fail is set and work once it is cleared, so that one
// instance can be taken through failure and recovery. The throw comes before ++blocks, so blocks
// counts only those that got through.
class ThrowingPlug final : public IPlugVST3
{
public:
  ThrowingPlug() : IPlugVST3(InstanceInfo{}, RecordingPlug::MakeConfig({})) {}

  void OnActivate(bool) override
  {
    if (fail) throw std::runtime_error("activate");
  }
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    if (fail) throw std::runtime_error("block");
    ++blocks;
    IPlugVST3::ProcessBlock(inputs, outputs, nFrames);
  }

  bool fail = false;
  int blocks = 0;
};
} // namespace

TEST(FailureBoundary, ActivationAndProcessingFailuresAreResultCodes)
{
  Owned<ThrowingPlug> plug(new ThrowingPlug());
  ASSERT_EQ(plug->initialize(nullptr), kResultOk);
  ActivateDefaultBuses(plug.ptr);
  ProcessSetup setup = MakeSetup(48000.0, 64);
  ASSERT_EQ(plug->setupProcessing(setup), kResultOk);

  plug->fail = true;
  EXPECT_EQ(plug->setActive(true), kResultFalse);
  TestBlock<float> block(64);
  // Called although the activation failed: the exception from ProcessBlock has to be caught
  // separately, inside process.
  EXPECT_EQ(plug->process(block.data), kResultFalse);

  plug->fail = false;
  EXPECT_EQ(plug->setActive(true), kResultOk);
  ASSERT_EQ(plug->process(block.data), kResultOk);
  // The failed block was not counted, so 1 is the block processed after recovery.
  EXPECT_EQ(plug->blocks, 1);
  plug->setActive(false);
  plug->terminate();
}

namespace
{
// A view owner whose every entry fails.
struct FailingOwner
{
  bool HasUI() const { return true; }
  bool GetHostResize() const { return true; }
  int GetEditorWidth() const { return 100; }
  int GetEditorHeight() const { return 100; }
  EHost GetHost() const { return kHostUnknown; }
  bool ConstrainEditorResize(int&, int&) const { return true; }
  void* OpenWindow(void*) { throw std::runtime_error("open"); }
  void CloseWindow()
  {
    ++closes;
    throw std::runtime_error("close");
  }
  void OnParentWindowResize(int, int) { throw std::bad_alloc(); }
  bool OnKeyDown(const IKeyPress&) { throw std::runtime_error("key"); }
  bool OnKeyUp(const IKeyPress&) { throw std::runtime_error("key"); }
  // Counts the references the view takes on its owner. It starts at 0 and deletes nothing, so the
  // test can check that the view gave all of them back.
  uint32 addRef() { return static_cast<uint32>(++refs); }
  uint32 release() { return static_cast<uint32>(--refs); }
  void SetEditorView(IPlugView* v, IPlugFrame* frame)
  {
    // Fails only when a frame is given, so that setFrame(nullptr) can still succeed and the view
    // can be taken down.
    if (frame) throw std::runtime_error("frame");
    view = v;
  }
  IPlugView* GetEditorView() const { return view; }

  int refs = 0;
  int closes = 0;
  IPlugView* view = nullptr;
};

// A frame that does nothing and has constant reference counts: the test only needs a non-null
// pointer to make SetEditorView throw.
class NullFrame : public IPlugFrame
{
public:
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
};
} // namespace

TEST(FailureBoundary, TheEditorViewTurnsItsOwnersFailuresIntoResultCodes)
{
  FailingOwner owner;
  {
    IPtr<IPlugVST3View<FailingOwner>> view = owned(new IPlugVST3View<FailingOwner>(owner));
    NullFrame frame;
    EXPECT_EQ(view->setFrame(&frame), kResultFalse);
    // The window handle is made up. OpenWindow throws without looking at it.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x42), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    ViewRect size(0, 0, 300, 200);
    EXPECT_EQ(view->onSize(&size), kResultFalse);
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
    EXPECT_EQ(view->onKeyUp('a', 0, 0), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);
    // CloseWindow counts before it throws, so this shows that it ran exactly once although
    // attached had failed.
    EXPECT_EQ(owner.closes, 1);
    EXPECT_EQ(view->setFrame(nullptr), kResultTrue);
  }
  // The inner scope has destroyed the view by now, so a count other than 0 would mean that its
  // references on the owner did not balance.
  EXPECT_EQ(owner.refs, 0);
}
