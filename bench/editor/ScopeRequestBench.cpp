// The plug-in's side of one oscilloscope exchange: the page's tag-1 request in, the trace
// reply formatted as one page script out.
#include "Brackle.h"
#include "NullWebView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Takes the reply scripts and drops them.
class ScriptSink : public NullWebView
{
public:
  void EvaluateJavaScript(const char* script, WebViewCompletion) override
  {
    benchmark::DoNotOptimize(script[0]);
  }
};

// A playing instance: a few new samples before every request, so each one is answered.
void ScopeRequest(benchmark::State& state)
{
  Brackle plug{InstanceInfo{}};
  plug.SetWebViewImpl(std::make_unique<ScriptSink>());
  plug.Reset(48000.0, 512);
  std::vector<double> inL(512), inR(512), outL(512), outR(512);
  for (int i = 0; i < 512; ++i)
    inL[static_cast<size_t>(i)] = inR[static_cast<size_t>(i)] = std::sin(i * 0.05);
  double* inputs[] = {inL.data(), inR.data()};
  double* outputs[] = {outL.data(), outR.data()};
  for (int block = 0; block < 16; ++block)
    plug.ProcessDouble(inputs, outputs, 512);

  for (auto _ : state)
  {
    plug.ProcessDouble(inputs, outputs, 4);
    benchmark::DoNotOptimize(plug.OnMessage(kMsgTagScopeRequest, -1, 0, nullptr));
  }
}
BENCHMARK(ScopeRequest)->Unit(benchmark::kMicrosecond);

// A silent instance: the request is held, and each further one (like each check of the held
// one) only compares the trace with the last reply.
void HeldScopeRequest(benchmark::State& state)
{
  Brackle plug{InstanceInfo{}};
  plug.SetWebViewImpl(std::make_unique<ScriptSink>());
  plug.Reset(48000.0, 512);
  plug.OnMessage(kMsgTagScopeRequest, -1, 0, nullptr);
  for (auto _ : state)
    benchmark::DoNotOptimize(plug.OnMessage(kMsgTagScopeRequest, -1, 0, nullptr));
  if (!plug.IsScopeRequestHeld()) state.SkipWithError("the request was answered");
}
BENCHMARK(HeldScopeRequest)->Unit(benchmark::kMicrosecond);
} // namespace
