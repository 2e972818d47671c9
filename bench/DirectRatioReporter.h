#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console output plus, at the end, each case's time per frame as a ratio to the case
// "Direct" of the same run, with its target: once for the median of the repetitions and
// once for the fastest one (load from other processes only ever adds time, so the fastest
// is the closest to each call's own cost). Names are "<subject>/<anything>".
class DirectRatioReporter : public benchmark::ConsoleReporter
{
public:
  struct Target
  {
    std::string subject;
    double ratio;
  };

  DirectRatioReporter(int framesPerIteration, std::vector<Target> targets);
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

private:
  void Print(const char* which, const std::map<std::string, double>& nsPerFrame) const;

  int mFrames;
  std::vector<Target> mTargets;
  std::map<std::string, double> mMedian;
  std::map<std::string, double> mFastest;
};
