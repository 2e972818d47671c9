/*
 * Collects nanoseconds per frame for each subject while the benchmarks report, then prints two
 * tables of ratios to "Direct". ReportRuns fills the median and fastest maps, and Finalize reads
 * them once all runs are in. The normal console output comes first in both.
 */
#include "DirectRatioReporter.h"

#include <cstdio>
#include <utility>

DirectRatioReporter::DirectRatioReporter(int framesPerIteration, std::vector<Target> targets)
    : mFrames(framesPerIteration), mTargets(std::move(targets))
{
}

void DirectRatioReporter::ReportRuns(const std::vector<Run>& runs)
{
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs)
  {
    if (run.error_occurred) continue;
    const std::string name = run.run_name.function_name;
    const std::string subject = name.substr(0, name.find('/'));
    const double nsPerFrame = run.GetAdjustedRealTime() / mFrames;
    if (run.run_type == Run::RT_Iteration)
    {
      auto [it, fresh] = mFastest.try_emplace(subject, nsPerFrame);
      if (!fresh && nsPerFrame < it->second) it->second = nsPerFrame;
      // A case run once gets no median aggregate, so its only time stands in for the median.
      if (run.repetitions <= 1) mMedian[subject] = nsPerFrame;
    }
    else if (run.aggregate_name == "median")
      mMedian[subject] = nsPerFrame;
  }
}

void DirectRatioReporter::Finalize()
{
  ConsoleReporter::Finalize();
  Print("median of the repetitions", mMedian);
  Print("fastest repetition", mFastest);
}

void DirectRatioReporter::Print(const char* which,
                                const std::map<std::string, double>& nsPerFrame) const
{
  const auto direct = nsPerFrame.find("Direct");
  // Without a positive baseline no ratio can be formed, so the whole table is left out.
  if (direct == nsPerFrame.end() || direct->second <= 0.0) return;
  std::printf("\nPer stereo frame (%d-frame blocks), %s:\n  %-12s %8.3f ns\n", mFrames, which,
              "Direct", direct->second);
  for (const Target& target : mTargets)
  {
    const auto it = nsPerFrame.find(target.subject);
    if (it == nsPerFrame.end()) continue;
    // With direct at 2.0 ns and a subject at 2.08 ns the ratio is 1.04, which meets a target of
    // 1.05.
    const double ratio = it->second / direct->second;
    std::printf("  %-12s %8.3f ns  %.3fx direct (target <= %.2fx: %s)\n", target.subject.c_str(),
                it->second, ratio, target.ratio, ratio <= target.ratio ? "met" : "MISSED");
  }
}
