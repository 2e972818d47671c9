/*
 * Groups benchmark times by scenario and subject as they are reported, then prints each scenario's
 * subjects against its "Plain" entry. Names are split at the first slash, and those without one
 * are ignored.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs)
  {
    // The fastest repetition in CPU time: on a shared machine the others mostly measure
    // the neighbours.
    if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
    const std::string name = run.run_name.function_name;
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    const std::string subject = name.substr(0, slash);
    const std::string scenario = name.substr(slash + 1);
    // The map sorts its keys, so this list keeps scenarios in the order they were first reported.
    if (std::find(mOrder.begin(), mOrder.end(), scenario) == mOrder.end())
      mOrder.push_back(scenario);
    const double time = run.GetAdjustedCPUTime();
    // The first repetition inserts its time; later ones replace it only when faster.
    auto [entry, added] = mTimes[scenario].emplace(subject, time);
    if (!added && time < entry->second) entry->second = time;
  }
}

void RatioReporter::Finalize()
{
  ConsoleReporter::Finalize();
  std::printf("\nCPU time per frame (fastest repetition) as a ratio to the plain model of the "
              "same scenario:\n");
  for (const std::string& scenario : mOrder)
  {
    const auto& subjects = mTimes[scenario];
    const auto plain = subjects.find("Plain");
    if (plain == subjects.end() || plain->second <= 0.0) continue;
    std::printf("  %-18s Plain          %7.3f ns/frame\n", scenario.c_str(),
                plain->second / kFramesPerIteration);
    // Times are per iteration, so 1024 ns prints as 2.000 ns/frame; the frame count cancels out of
    // the ratio.
    for (const auto& [subject, time] : subjects)
      if (subject != "Plain")
        std::printf("  %-18s %-14s %7.3f ns/frame  %.3fx\n", scenario.c_str(), subject.c_str(),
                    time / kFramesPerIteration, time / plain->second);
  }
}
