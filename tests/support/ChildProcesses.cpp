/*
 * Finds this process's children by scanning /proc for stat files whose parent field equals its own
 * id, both compared as text.
 */
#include "ChildProcesses.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

std::vector<int> ChildProcesses()
{
  std::vector<int> children;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc"))
  {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name may hold ')' itself, so the last one ends it: "42 (a) b) S 7" leaves "S 7".
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == self && state != "Z")
      children.push_back(std::atoi(entry.path().filename().c_str()));
  }
  return children;
}
