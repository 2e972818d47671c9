#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs)
  {
    if (run.error_occurred || run.aggregate_name == "stddev" || run.aggregate_name == "cv")
      continue;
    // With repetitions only the median counts.
    if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
    const std::string name = run.run_name.function_name;
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    const std::string subject = name.substr(0, slash);
    const std::string scenario = name.substr(slash + 1);
    if (std::find(mOrder.begin(), mOrder.end(), scenario) == mOrder.end())
      mOrder.push_back(scenario);
    mTimes[scenario][subject] = run.GetAdjustedRealTime();
  }
}

void RatioReporter::Finalize()
{
  ConsoleReporter::Finalize();
  std::printf("\nTime per frame as a ratio to the plain model of the same scenario:\n");
  for (const std::string& scenario : mOrder)
  {
    const auto& subjects = mTimes[scenario];
    const auto plain = subjects.find("Plain");
    if (plain == subjects.end() || plain->second <= 0.0) continue;
    for (const auto& [subject, time] : subjects)
      if (subject != "Plain")
        std::printf("  %-24s %-14s %.3fx\n", scenario.c_str(), subject.c_str(),
                    time / plain->second);
  }
}
