// The plug-in's side of one oscilloscope exchange: the page's tag-1 request in, the trace
// reply formatted as one page script out.
#include "Brackle.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class ScriptSink : public IWebViewImpl
{
public:
  void* OpenWebView(void*, float, float, float, float, float) override { return nullptr; }
  void CloseWebView() override {}
  void HideWebView(bool) override {}
  void LoadHTML(const char*) override {}
  void LoadURL(const char*) override {}
  void LoadFile(const char*, const char*) override {}
  void ReloadPageContent() override {}
  void EvaluateJavaScript(const char* script, WebViewCompletion) override
  {
    benchmark::DoNotOptimize(script[0]);
  }
  void EnableInteraction(bool) override {}
  void EnableScroll(bool) override {}
  void SetWebViewBounds(float, float, float, float, float) override {}
  void GetWebRoot(TextBuffer&) const override {}
};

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
    benchmark::DoNotOptimize(plug.OnMessage(kMsgTagScopeRequest, -1, 0, nullptr));
}
BENCHMARK(ScopeRequest)->Unit(benchmark::kMicrosecond);
} // namespace
