// Linked with RealtimeThread.cpp: proves that the realtime thread sees a system call, an
// allocation and a lock of its body, or its zero counts would prove nothing.
#include "RealtimeThread.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
TEST(RealtimeThread, SeesSystemCallsAndFailsThem)
{
  if (!SystemCallsCounted()) GTEST_SKIP() << "system calls are not trapped in this build";
  const int devNull = open("/dev/null", O_WRONLY);
  ASSERT_GE(devNull, 0);
  const struct
  {
    const char* name;
    long number;
    void (*call)(int fd, long& result, int& error);
  } cases[] = {
      {"getpid through syscall()", SYS_getpid,
       [](int, long& result, int& error)
       {
         result = syscall(SYS_getpid);
         error = errno;
       }},
      {"write to /dev/null", SYS_write,
       [](int fd, long& result, int& error)
       {
         result = write(fd, "x", 1);
         error = errno;
       }},
      // Clocks the vDSO serves (monotonic, realtime) make no system call; this one does.
      {"clock_gettime of the process's CPU time", SYS_clock_gettime,
       [](int, long& result, int& error)
       {
         timespec time{};
         result = clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
         error = errno;
       }},
  };
  for (const auto& c : cases)
  {
    long result = 0;
    int error = 0;
    const RealtimeCounts counts = RunWithoutSystemCalls([&] { c.call(devNull, result, error); });
    EXPECT_EQ(counts.systemCalls, 1) << c.name;
    EXPECT_EQ(counts.firstSystemCall, c.number) << c.name;
    EXPECT_STRNE(DescribeCaller(counts.firstSystemCallCaller), "unknown") << c.name;
    EXPECT_FALSE(NoSystemCalls(counts)) << c.name;
    // The trapped call did not happen: it failed, and the thread went on.
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_EQ(error, ENOSYS) << c.name;
  }
  close(devNull);
}

TEST(RealtimeThread, SeesAllocationsAndLocksAndNothingElse)
{
  std::mutex mutex;
  void* volatile kept = nullptr;
  const RealtimeCounts counts = RunWithoutSystemCalls(
      [&]
      {
        kept = new std::string(100, 'x');
        const std::lock_guard<std::mutex> lock(mutex);
      });
  delete static_cast<std::string*>(kept);
  EXPECT_GE(counts.allocations, 1);
  EXPECT_EQ(counts.locks, 1);
  // An uncontended lock and an allocation from the thread's warm arena need no system call.
  EXPECT_TRUE(NoSystemCalls(counts));
  EXPECT_EQ(counts.firstSystemCall, -1);
}
} // namespace
