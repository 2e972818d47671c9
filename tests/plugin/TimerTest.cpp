/*
 * Exercises Timer, RunLoopOffer and CreateIdleTimer against TestRunLoop, whose clock moves only in
 * Advance, so tick counts are exact and independent of real time. A typical test offers a loop,
 * creates a timer that counts into a local, advances the clock and compares the count with the
 * loop's registrations. Offers act through the shared RunLoopRegistry, so each test has to
 * withdraw its own before it ends, and the fixture checks this before and after the body.
 */
#include "Timer.h"
#include "IdleTimer.h"
#include "RunLoopRegistry.h"
#include "TestRunLoop.h"

#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace
{
class TimerTest : public testing::Test
{
protected:
  // A leftover offer would attach timers to a loop this test does not control. A fatal failure
  // here makes gtest skip the test body.
  void SetUp() override { ASSERT_EQ(RunLoopRegistry::Get().Current(), nullptr); }
  // Runs after the body's locals are destroyed, so a scoped RunLoopOffer has already withdrawn its
  // loop by now.
  void TearDown() override { EXPECT_EQ(RunLoopRegistry::Get().Current(), nullptr); }

  // The callback keeps a reference to ticks, so the counter must outlive the timer's last tick.
  std::unique_ptr<Timer> CountingTimer(uint32_t intervalMs, int& ticks)
  {
    return Timer::Create([&ticks](Timer&) { ++ticks; }, intervalMs);
  }
};
} // namespace

TEST_F(TimerTest, TicksOnTheRunLoopWithTheTimerItself)
{
  TestRunLoop loop;
  RunLoopOffer offer(&loop);
  int ticks = 0;
  Timer* ticked = nullptr;
  std::unique_ptr<Timer> timer = Timer::Create(
      [&](Timer& t)
      {
        ++ticks;
        ticked = &t;
      },
      50);
  ASSERT_EQ(loop.NTimers(), 1);
  EXPECT_EQ(loop.IntervalOfOnlyTimer(), 50u);

  // The first tick is due at 50: time 49 gives none and time 50 gives one. The next 500 ms hold
  // ten more, at 100 to 550, hence 11.
  loop.Advance(49);
  EXPECT_EQ(ticks, 0);
  loop.Advance(1);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(ticked, timer.get());
  loop.Advance(500);
  EXPECT_EQ(ticks, 11);
}

TEST_F(TimerTest, TimerCreatedBeforeAnyRunLoopStartsWhenOneIsOffered)
{
  int ticks = 0;
  std::unique_ptr<Timer> timer = CountingTimer(50, ticks);
  TestRunLoop loop;
  loop.Advance(1000);
  EXPECT_EQ(loop.NTimers(), 0);

  // The loop's clock already stands at 1000 when the offer registers the timer, so the ticks fall
  // at 1050 and 1100; the time before the offer is not made up.
  RunLoopOffer offer(&loop);
  EXPECT_EQ(loop.NTimers(), 1);
  loop.Advance(100);
  EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, StopAndDestructionUnregister)
{
  TestRunLoop loop;
  RunLoopOffer offer(&loop);
  int stoppedTicks = 0;
  int destroyedTicks = 0;
  std::unique_ptr<Timer> stopped = CountingTimer(10, stoppedTicks);
  std::unique_ptr<Timer> destroyed = CountingTimer(10, destroyedTicks);
  ASSERT_EQ(loop.NTimers(), 2);

  stopped->Stop();
  // The repeated Stop must not unregister again; the stray count at the end of the test would show
  // it.
  stopped->Stop();
  destroyed.reset();
  EXPECT_EQ(loop.NTimers(), 0);
  loop.Advance(100);
  EXPECT_EQ(stoppedTicks, 0);
  EXPECT_EQ(destroyedTicks, 0);

  // A stopped timer stays stopped when run loops come and go.
  TestRunLoop other;
  offer.Set(&other);
  EXPECT_EQ(other.NTimers(), 0);
  stopped.reset();
  EXPECT_EQ(loop.StrayUnregisters() + other.StrayUnregisters(), 0);
}

// Both callbacks change the loop's timer list during Advance. TestRunLoop allows this because it
// moves the due time on and copies the handler pointer before calling OnTimer.
TEST_F(TimerTest, CallbackMayStopOrDestroyItsOwnTimer)
{
  TestRunLoop loop;
  RunLoopOffer offer(&loop);

  int stopTicks = 0;
  std::unique_ptr<Timer> stopsItself = Timer::Create(
      [&](Timer& t)
      {
        ++stopTicks;
        t.Stop();
      },
      10);

  // The captured text is used after the timer holding this callback is gone.
  std::unique_ptr<Timer> destroysItself;
  std::string afterwards;
  const std::string captured(40, 'x');
  // The text is captured by copy and so lives inside the callback object. Reading it after the
  // reset works only if the tick keeps the callback alive until it returns.
  destroysItself = Timer::Create(
      [&, captured](Timer&)
      {
        destroysItself.reset();
        afterwards = captured;
      },
      10);

  loop.Advance(100);
  EXPECT_EQ(stopTicks, 1);
  EXPECT_EQ(destroysItself, nullptr);
  EXPECT_EQ(afterwards, captured);
  EXPECT_EQ(loop.NTimers(), 0);
}

// The tick arrives from the host's run loop, so a failing callback must not unwind into it.
TEST_F(TimerTest, ThrowingCallbackStaysInsideTheTickAndTheTimerGoesOn)
{
  TestRunLoop loop;
  RunLoopOffer offer(&loop);
  int ticks = 0;
  std::unique_ptr<Timer> timer = Timer::Create(
      [&](Timer&)
      {
        // Covers a standard exception, an allocation failure and a thrown int, which a handler for
        // std::exception alone would miss. Ticks at 10, 20 and 30 throw; those at 40 and 50 return
        // normally, giving five.
        ++ticks;
        if (ticks == 1) throw std::runtime_error("first tick fails");
        if (ticks == 2) throw std::bad_alloc();
        if (ticks == 3) throw 3;
      },
      10);
  EXPECT_NO_THROW(loop.Advance(50));
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(loop.NTimers(), 1);
}

TEST_F(TimerTest, WithdrawnRunLoopHandsTheTimerToTheNextOne)
{
  TestRunLoop first;
  TestRunLoop second;
  int ticks = 0;
  // Held by pointer so that it can be withdrawn in mid-test. While both loops are on offer, the
  // timer registers with the one offered first.
  auto firstOffer = std::make_unique<RunLoopOffer>(&first);
  RunLoopOffer secondOffer(&second);
  std::unique_ptr<Timer> timer = CountingTimer(50, ticks);
  EXPECT_EQ(first.NTimers(), 1);
  EXPECT_EQ(second.NTimers(), 0);

  firstOffer.reset();
  EXPECT_EQ(first.NTimers(), 0);
  EXPECT_EQ(second.NTimers(), 1);
  second.Advance(50);
  EXPECT_EQ(ticks, 1);

  secondOffer.Set(nullptr);
  EXPECT_EQ(second.NTimers(), 0);
  second.Advance(500);
  EXPECT_EQ(ticks, 1);

  // And it re-registers with the next run loop to appear.
  secondOffer.Set(&first);
  // This loop's clock never moved, so the new registration is due at 50 and one Advance(50) yields
  // exactly one tick.
  EXPECT_EQ(first.NTimers(), 1);
  first.Advance(50);
  EXPECT_EQ(ticks, 2);
  // Destroyed while still registered, so it unregisters once; withdrawing the offer afterwards
  // must not do so again.
  timer.reset();
  secondOffer.Set(nullptr);
  EXPECT_EQ(first.StrayUnregisters() + second.StrayUnregisters(), 0);
}

TEST_F(TimerTest, RunLoopOfferedTwiceStaysUntilBothOffersAreWithdrawn)
{
  // Two instances given the same host context.
  TestRunLoop shared;
  int ticks = 0;
  auto instanceA = std::make_unique<RunLoopOffer>(&shared);
  auto instanceB = std::make_unique<RunLoopOffer>(&shared);
  std::unique_ptr<Timer> timer = CountingTimer(50, ticks);

  // The timer must stay registered, and only once, because the other offer still holds the same
  // loop.
  instanceA.reset();
  EXPECT_EQ(shared.NTimers(), 1);
  shared.Advance(50);
  EXPECT_EQ(ticks, 1);
  instanceB.reset();
  EXPECT_EQ(shared.NTimers(), 0);
}

TEST_F(TimerTest, RefusedRegistrationIsRetriedWithTheNextRunLoop)
{
  TestRunLoop refusing;
  refusing.RefuseRegistrations(true);
  TestRunLoop accepting;
  int ticks = 0;
  RunLoopOffer offer(&refusing);
  // Creation still yields a timer although the loop refuses it. As it was never registered there,
  // it must not be unregistered there either.
  std::unique_ptr<Timer> timer = CountingTimer(50, ticks);
  EXPECT_EQ(refusing.NTimers(), 0);

  offer.Set(&accepting);
  EXPECT_EQ(accepting.NTimers(), 1);
  accepting.Advance(50);
  EXPECT_EQ(ticks, 1);
  timer.reset();
  EXPECT_EQ(refusing.StrayUnregisters(), 0);
}

TEST_F(TimerTest, CreateIdleTimerTwiceLeavesExactlyOneRunningTimer)
{
  TestRunLoop loop;
  RunLoopOffer offer(&loop);
  int firstTicks = 0;
  int secondTicks = 0;
  std::unique_ptr<Timer> timer;

  CreateIdleTimer(timer, [&](Timer&) { ++firstTicks; });
  // Replaces the first timer before any time passes, so its callback never runs and only one
  // registration remains.
  CreateIdleTimer(timer, [&](Timer&) { ++secondTicks; });
  ASSERT_EQ(loop.NTimers(), 1);
  EXPECT_EQ(loop.IntervalOfOnlyTimer(), uint64_t{kIdleTimerIntervalMs});

  loop.Advance(10 * kIdleTimerIntervalMs);
  EXPECT_EQ(firstTicks, 0);
  EXPECT_EQ(secondTicks, 10);
  timer.reset();
  EXPECT_EQ(loop.NTimers(), 0);
}

TEST_F(TimerTest, CreateIdleTimerFromInsideTheTickReplacesTheTickingTimer)
{
  TestRunLoop loop;
  RunLoopOffer offer(&loop);
  std::unique_ptr<Timer> timer;
  int oldTicks = 0;
  int newTicks = 0;
  CreateIdleTimer(timer,
                  [&](Timer&)
                  {
                    ++oldTicks;
                    CreateIdleTimer(timer, [&](Timer&) { ++newTicks; });
                  });

  // The old timer ticks at one interval and is replaced during that tick. The new one counts from
  // that moment and ticks at two and three intervals.
  loop.Advance(3 * kIdleTimerIntervalMs);
  EXPECT_EQ(oldTicks, 1);
  EXPECT_EQ(newTicks, 2);
  EXPECT_EQ(loop.NTimers(), 1);
  timer.reset();
}
