/*
 * Closes whole ranges of descriptors in one or two system calls, and when that fails falls back to
 * the list in /proc, then to counting up to the descriptor limit.
 */
#include "InheritedDescriptors.h"

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace
{
bool CloseRange(unsigned first, unsigned last)
{
  // With keep 3 the lower range is 3 to 2, which close_range rejects as invalid; an empty range
  // counts as done.
  return first > last || ::close_range(first, last, 0) == 0;
}

// Where close_range is missing (a kernel before 5.9): the descriptors that are open, from /proc.
bool CloseListed(int keep)
{
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return false;
  const int own = ::dirfd(folder);
  std::vector<int> open;
  while (const dirent* entry = ::readdir(folder))
  {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && fd >= 3 && fd != keep && fd != own)
      open.push_back(static_cast<int>(fd));
  }
  ::closedir(folder);
  // Closed only after the listing, as closing during it would change the folder under readdir.
  for (int fd : open)
    ::close(fd);
  return true;
}
} // namespace

void CloseInheritedDescriptors(int keep)
{
  if (keep < 3)
  {
    if (CloseRange(3, ~0u)) return;
  }
  else if (CloseRange(3, static_cast<unsigned>(keep) - 1) &&
           CloseRange(static_cast<unsigned>(keep) + 1, ~0u))
    return;
  if (CloseListed(keep)) return;
  const long limit = ::sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (limit > 0 ? limit : 1024); ++fd)
    if (fd != keep) ::close(fd);
}
