#include "ModuleBundle.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace
{
// Any function of this module: its address lies in the module's mapping.
void ModuleAnchor() {}

// The mapping of /proc/self/maps that holds address: the kernel's absolute path of the file.
bool MappedFileOf(uintptr_t address, TextBuffer& path)
{
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return false;
  char line[4096 + 256];
  bool found = false;
  while (!found && std::fgets(line, sizeof(line), maps))
  {
    uintptr_t start = 0, end = 0;
    int pathStart = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &start, &end,
                    &pathStart) < 2 ||
        address < start || address >= end || pathStart == 0 || line[pathStart] != '/')
      continue;
    line[std::strcspn(line, "\n")] = '\0';
    path.Set(line + pathStart);
    found = true;
  }
  std::fclose(maps);
  return found;
}
} // namespace

void ThisModulePath(TextBuffer& path)
{
  path.Clear();
  const auto anchor = reinterpret_cast<uintptr_t>(&ModuleAnchor);
  Dl_info info{};
  // dladdr gives the path the module was opened with; a relative one would depend on the
  // current folder, so the kernel's view of the mapping answers then.
  if (dladdr(reinterpret_cast<void*>(anchor), &info) && info.dli_fname && info.dli_fname[0] == '/')
  {
    path.Set(info.dli_fname);
    return;
  }
  MappedFileOf(anchor, path);
}
