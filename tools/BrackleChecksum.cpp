// Renders the demo signal through the effect (core binding) with a fixed parameter
// trajectory, at block sizes that vary from block to block, and prints a hash of the bits
// of every output sample and peak reading. Two builds that print the same line produce the
// same samples.
#include "Brackle.h"
#include "DemoSignal.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace
{
class Fnv1a
{
public:
  void Add(std::uint64_t word)
  {
    for (int byte = 0; byte < 8; ++byte)
    {
      mHash ^= (word >> (8 * byte)) & 0xFF;
      mHash *= 0x100000001B3ULL;
    }
  }
  std::uint64_t Value() const { return mHash; }

private:
  std::uint64_t mHash = 0xCBF29CE484222325ULL;
};

// Deterministic on every platform, unlike the standard distributions.
class Lcg
{
public:
  std::uint32_t Next()
  {
    mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(mState >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
  std::uint64_t mState = 0x42726B6C;
};

double PickValue(Lcg& rng)
{
  switch (rng.Below(12))
  {
  case 0:
    return 0.0;
  case 1:
    return 100.0;
  case 2:
    return std::numeric_limits<double>::quiet_NaN();
  case 3:
    return 130.0;
  default:
    return rng.Below(10001) / 100.0;
  }
}
} // namespace

int main()
{
  constexpr double kSampleRate = 48000.0;
  constexpr int kMaxBlock = 4096;
  const int blockSizes[] = {1, 7, 64, 128, 333, 512, 512, 1024, kMaxBlock};
  const StereoBuffer input = MakeDemoSignal(kSampleRate, 8.0);

  Brackle plug{InstanceInfo{}};
  plug.Reset(kSampleRate, kMaxBlock);
  Lcg rng;
  Fnv1a hash;
  std::vector<double> left(kMaxBlock), right(kMaxBlock);
  int block = 0;
  for (int start = 0; start < input.Frames(); ++block)
  {
    if (block % 16 == 0) plug.GetParam(rng.Below(kNumParams))->Set(PickValue(rng));
    if (block % 97 == 96) plug.Reset(block % 2 ? 44100.0 : kSampleRate, kMaxBlock);
    const int n = std::min(blockSizes[rng.Below(9)], input.Frames() - start);
    const int inputsConnected = block % 23 == 0 ? 1 : 2;
    double* inputs[2] = {const_cast<double*>(input.left.data()) + start,
                         const_cast<double*>(input.right.data()) + start};
    double* outputs[2] = {left.data(), right.data()};
    plug.ProcessDouble(inputs, outputs, n, inputsConnected);
    for (int i = 0; i < n; ++i)
    {
      hash.Add(std::bit_cast<std::uint64_t>(left[static_cast<std::size_t>(i)]));
      hash.Add(std::bit_cast<std::uint64_t>(right[static_cast<std::size_t>(i)]));
    }
    if (block % 5 == 0) hash.Add(std::bit_cast<std::uint32_t>(plug.TakePeak()));
    start += n;
  }
  std::printf("%016" PRIx64 " %d frames %d blocks\n", hash.Value(), input.Frames(), block);
  return 0;
}
