// Feeds arbitrary texts to the editor's message entry point of a whole instance and checks
// that every parameter stays in its range and on its step grid, and that the instance still
// processes finite audio afterwards.
#include "Brackle.h"
#include "FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <string>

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

  Check(ParamsOnGrid(*plug));

  double left[64], right[64];
  for (int i = 0; i < 64; ++i)
    left[i] = right[i] = std::sin(i * 0.1);
  double* inputs[] = {left, right};
  double outL[64], outR[64];
  double* outputs[] = {outL, outR};
  plug->ProcessDouble(inputs, outputs, 64);
  for (int i = 0; i < 64; ++i)
    Check(std::isfinite(outL[i]) && std::isfinite(outR[i]));
  return 0;
}
