// The helper closes what the host left open: in a child process with descriptors low and high
// above a raised limit, only 0-2 and the control socket stay.
#include "InheritedDescriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
bool IsOpen(int fd)
{
  return ::fcntl(fd, F_GETFD) != -1;
}

// Runs in the child; the exit status is the number of wrong descriptors.
int CheckInChild(int keep)
{
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const int high = static_cast<int>(limit.rlim_cur > 4100 ? 4096 : limit.rlim_cur - 4);
  int fds[2];
  if (::pipe(fds) != 0) return 100;
  const int spread[] = {fds[0], fds[1], 40, high};
  for (int fd : spread)
    if (fd != fds[0] && fd != fds[1] && ::dup2(fds[0], fd) != fd) return 101;
  if (keep >= 3 && ::dup2(fds[0], keep) != keep) return 102;
  CloseInheritedDescriptors(keep);
  int wrong = 0;
  for (int fd : spread)
    wrong += fd != keep && IsOpen(fd);
  if (keep >= 3) wrong += !IsOpen(keep);
  for (int fd = 0; fd < 3; ++fd)
    wrong += !IsOpen(fd);
  return wrong;
}
} // namespace

TEST(InheritedDescriptors, OnlyTheStandardOnesAndTheKeptOneStayOpen)
{
  for (int keep : {3, 7, 40, -1})
  {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(CheckInChild(keep));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "keep " << keep;
  }
}
