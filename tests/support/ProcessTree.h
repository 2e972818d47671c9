#pragma once

// The processes below one process (a web view helper with WebKit's processes and anything
// GLib started) and what they used so far: CPU time per process name and memory, read
// from /proc. For the editor's tests and measurements.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

inline std::set<pid_t> ChildrenOf(pid_t parent)
{
  std::set<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc"))
  {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.insert(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

// All descendants, so WebKit's web and network processes and anything GLib started count.
inline std::set<pid_t> DescendantsOf(pid_t root)
{
  std::set<pid_t> all;
  std::vector<pid_t> todo{root};
  while (!todo.empty())
  {
    const pid_t next = todo.back();
    todo.pop_back();
    for (pid_t child : ChildrenOf(next))
      if (all.insert(child).second) todo.push_back(child);
  }
  return all;
}

struct ProcessUsage
{
  double cpuSeconds = 0;
  double rssMiB = 0;
  double pssMiB = 0; // shared pages divided among the processes that map them
  double ussMiB = 0; // pages no other process maps
  std::map<std::string, double> cpuSecondsByName; // per process name, summed
};

// CPU (user + system) and memory so far of the given processes; a path like
// "/proc/PID/task/TID" reads one thread's CPU instead.
inline ProcessUsage UsageOf(const std::vector<std::string>& procPaths)
{
  ProcessUsage usage;
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const double page = static_cast<double>(::sysconf(_SC_PAGESIZE));
  for (const std::string& path : procPaths)
  {
    std::ifstream stat(path + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    // After the name: state is field 0, utime 11, stime 12, rss 21.
    if (f.size() > 21)
    {
      const double cpu = (std::stod(f[11]) + std::stod(f[12])) / ticks;
      usage.cpuSeconds += cpu;
      usage.cpuSecondsByName[name] += cpu;
      usage.rssMiB += std::stod(f[21]) * page / (1024.0 * 1024.0);
    }
    std::ifstream rollup(path + "/smaps_rollup");
    for (std::string entry; std::getline(rollup, entry);)
    {
      const size_t colon = entry.find(':');
      if (colon == std::string::npos) continue;
      const std::string key = entry.substr(0, colon);
      const double mib = std::stod(entry.substr(colon + 1)) / 1024.0; // kB
      if (key == "Pss")
        usage.pssMiB += mib;
      else if (key == "Private_Clean" || key == "Private_Dirty")
        usage.ussMiB += mib;
    }
  }
  return usage;
}

// The root and its descendants.
inline ProcessUsage TreeUsage(pid_t root)
{
  std::set<pid_t> tree = DescendantsOf(root);
  tree.insert(root);
  std::vector<std::string> paths;
  for (pid_t pid : tree)
    paths.push_back("/proc/" + std::to_string(pid));
  return UsageOf(paths);
}
