// Feeds arbitrary texts to the editor's message entry point of a whole instance and checks
// that every parameter stays in its range and on its step grid, and that the instance still
// processes finite audio afterwards.
#include "Brackle.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool OnGrid(const IParam& param)
{
  const double value = param.Value();
  if (!(value >= param.GetMin() && value <= param.GetMax())) return false;
  return param.Constrain(value) == value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Brackle* plug = []
  {
    auto* p = new Brackle(InstanceInfo{});
    p->Reset(48000.0, 64);
    return p;
  }();

  const std::string text(reinterpret_cast<const char*>(data), size);
  plug->OnMessageFromWebView(text.c_str());

  for (int i = 0; i < plug->NParams(); ++i)
    if (!OnGrid(*plug->GetParam(i))) std::abort();

  double left[64], right[64];
  for (int i = 0; i < 64; ++i)
    left[i] = right[i] = std::sin(i * 0.1);
  double* inputs[] = {left, right};
  double outL[64], outR[64];
  double* outputs[] = {outL, outR};
  plug->ProcessDouble(inputs, outputs, 64);
  for (int i = 0; i < 64; ++i)
    if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) std::abort();
  return 0;
}
