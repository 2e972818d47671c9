/*
 * Each call opens, appends and closes on its own, so no descriptor is held between steps and a
 * failed open drops only that mark.
 */
#include "OpenTiming.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

void MarkOpenStep(const char* step)
{
  // Read once, at the first call; changing the variable later has no effect.
  static const char* const path = std::getenv("BRACKLE_HELPER_TIMING");
  if (!path || !*path) return;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  char line[128];
  const int length =
      std::snprintf(line, sizeof line, "%s %lld\n", step,
                    static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!::write(fd, line, static_cast<size_t>(length));
  ::close(fd);
}
