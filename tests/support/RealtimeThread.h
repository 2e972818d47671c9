#pragma once

#include "RealtimeProbe.h"

#include <gtest/gtest.h>

#include <type_traits>

// Runs fn on a thread made for it, under the realtime probe and with every system call of
// that thread trapped: a seccomp filter (which cannot be removed again, hence the thread of
// its own) raises SIGSYS for each call, whose handler counts it and makes it fail with
// ENOSYS. Calls after fn (the thread's exit, a sanitizer's thread teardown) are made for real
// and not counted. Calls served by the vDSO (clock_gettime of the monotonic and realtime
// clocks) are no system calls and are not seen.
// Returns the allocation, lock and system call counts of fn; the first system call's number
// and the address it was made from are in firstSystemCall and firstSystemCallCaller.
RealtimeCounts RunWithoutSystemCalls(void (*body)(void*), void* context);

template <typename F> RealtimeCounts RunWithoutSystemCalls(F&& fn)
{
  using Fn = std::remove_reference_t<F>;
  return RunWithoutSystemCalls([](void* context) { (*static_cast<Fn*>(context))(); },
                               const_cast<void*>(static_cast<const void*>(&fn)));
}

// False where the calls cannot be trapped (not x86-64; ThreadSanitizer, whose thread
// teardown makes system calls with every signal blocked, and a trapped call with SIGSYS
// blocked kills the process; UndefinedBehaviorSanitizer, whose vptr check makes system calls
// of its own on a type-cache miss, and a failed one reports a false fault and ends the
// process). fn then runs on a plain thread and only allocations and locks are counted.
bool SystemCallsCounted();

// No system call in counts, where they are counted; names the first one otherwise.
testing::AssertionResult NoSystemCalls(const RealtimeCounts& counts);
