#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console output plus, at the end, each case's time per frame as a ratio to the plain model
// of the same scenario in the same run (fastest repetition of each). Names are
// "<subject>/<scenario>".
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  static constexpr double kFramesPerIteration = 512.0;

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

private:
  std::map<std::string, std::map<std::string, double>> mTimes; // scenario -> subject -> ns
  std::vector<std::string> mOrder;
};
