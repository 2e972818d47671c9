/*
 * Tests how timers and event handlers are registered with a host's Linux run loop, called and
 * taken back. RunLoopHost stands in for the host: it keeps what is registered in plain lists and
 * calls it only when a test uses Tick or Signal, so no real time or file descriptor is involved.
 * One test reaches it through a plug's initialize, the other through a VST3RunLoop built directly
 * on it. In both, the host is declared outside the inner scope, so it outlives the object under
 * test and its lists can be checked after that object's destructor has run.
 */
#include "TestPlugs.h"
#include "VST3RunLoop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace vst3test;

namespace
{
// A host context that offers its Linux run loop, as many hosts do through initialize.
class RunLoopHost : public Vst::IHostApplication, public Linux::IRunLoop
{
public:
  tresult PLUGIN_API getName(Vst::String128 name) override
  {
    name[0] = 0;
    return kResultOk;
  }
  tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
  {
    *obj = nullptr;
    return kResultFalse;
  }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                          Linux::FileDescriptor fd) override
  {
    // The list owns one reference per registration, which the matching unregister gives back.
    handler->addRef();
    events.emplace_back(handler, fd);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
  {
    // The search goes by handler alone, so a handler registered for two descriptors loses only its
    // first entry per call.
    const auto found =
        std::find_if(events.begin(), events.end(),
                     [handler](const auto& entry) { return entry.first == handler; });
    if (found == events.end()) return kResultFalse;
    // The entry goes before the release, because the release may destroy the handler and the list
    // must not keep a pointer to it.
    events.erase(found);
    handler->release();
    return kResultOk;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                   Linux::TimerInterval milliseconds) override
  {
    handler->addRef();
    // The two vectors run in parallel: intervals[i] belongs to timers[i], so they must grow and
    // shrink together.
    timers.push_back(handler);
    intervals.push_back(milliseconds);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    const auto found = std::find(timers.begin(), timers.end(), handler);
    if (found == timers.end()) return kResultFalse;
    // The index comes from found, so this has to run before the erase below makes that iterator
    // invalid.
    intervals.erase(intervals.begin() + (found - timers.begin()));
    timers.erase(found);
    handler->release();
    return kResultOk;
  }
  void Tick()
  {
    // Walks a copy, since a handler may unregister itself while it is being called and that would
    // upset a loop over the live list.
    for (Linux::ITimerHandler* handler : std::vector<Linux::ITimerHandler*>(timers))
      handler->onTimer();
  }

  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid))
    {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    // Both base interfaces derive from FUnknown, so a direct cast would be ambiguous; the base
    // object is answered through the IHostApplication side.
    if (FUnknownPrivate::iidEqual(queried, Vst::IHostApplication::iid) ||
        FUnknownPrivate::iidEqual(queried, FUnknown::iid))
    {
      *obj = static_cast<Vst::IHostApplication*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // The host lives on the test's stack, so the counts are fixed and never delete it.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  void Signal()
  {
    for (const auto& [handler, fd] : std::vector(events))
      handler->onFDIsSet(fd);
  }

  std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> events;
  std::vector<Linux::ITimerHandler*> timers;
  std::vector<Linux::TimerInterval> intervals;
};

class IdleCountingPlug final : public IPlugVST3
{
public:
  IdleCountingPlug() : IPlugVST3(InstanceInfo{}, RecordingPlug::MakeConfig({})) {}
  void OnIdle() override { ++idles; }
  int idles = 0;
};
} // namespace

TEST(RunLoop, TheHostsLoopFromInitializeDrivesTheIdleTimer)
{
  RunLoopHost host;
  {
    Owned<IdleCountingPlug> plug(new IdleCountingPlug());
    EXPECT_TRUE(host.timers.empty());
    // The cast picks one of the host's two FUnknown bases. The constructor has registered nothing
    // so far; the timer appears only with this call.
    ASSERT_EQ(plug->initialize(static_cast<Vst::IHostApplication*>(&host)), kResultOk);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.intervals[0], 50u);
    host.Tick();
    host.Tick();
    EXPECT_EQ(plug->idles, 2);

    // terminate takes the loop away: the timer leaves it and ticks no more.
    plug->terminate();
    EXPECT_TRUE(host.timers.empty());
    // A second initialize must register again after terminate. It also leaves a live timer behind
    // for the destructor to remove.
    ASSERT_EQ(plug->initialize(static_cast<Vst::IHostApplication*>(&host)), kResultOk);
    EXPECT_EQ(host.timers.size(), 1u);
  }
  // Destroying the instance without terminate still leaves nothing registered.
  EXPECT_TRUE(host.timers.empty());
}

namespace
{
struct ThrowingHandlers final : IRunLoopEventHandler, IRunLoopTimerHandler
{
  void OnFDIsSet(int fd) override
  {
    lastFd = fd;
    // Counted before the throw, so the total shows that the handler was really reached.
    ++calls;
    throw std::runtime_error("socket");
  }
  void OnTimer() override
  {
    ++calls;
    throw std::bad_alloc();
  }
  int calls = 0;
  int lastFd = -1;
};
} // namespace

TEST(RunLoop, AHandlerThatThrowsStaysInsideTheCallbackAndKeepsItsRegistration)
{
  RunLoopHost host;
  ThrowingHandlers handlers;
  {
    VST3RunLoop loop(&host);
    ASSERT_TRUE(loop.RegisterEventHandler(&handlers, 7));
    ASSERT_TRUE(loop.RegisterTimer(&handlers, 10));
    // The second turn shows that a throw in the first did not cost the handler its registration:
    // two turns of one event and one timer make 4 calls.
    for (int turn = 0; turn < 2; ++turn)
    {
      EXPECT_NO_THROW(host.Signal());
      EXPECT_NO_THROW(host.Tick());
    }
    EXPECT_EQ(handlers.calls, 4);
    EXPECT_EQ(handlers.lastFd, 7);
    EXPECT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.timers.size(), 1u);
  }
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(host.timers.empty());
}
