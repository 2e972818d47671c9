/*
 * Converts sample buffers between float and double through a table of function pointers, one table
 * per instruction set. The loops are written once and inlined into thin wrappers, which differ
 * only in the target they are compiled for. The first request probes the CPU and stores the usable
 * tables from slowest to fastest; Best and Available both read that stored list.
 */
#include "SampleConversion.h"

#include <array>

// Plain countable loops over unaliased pointers: the compiler vectorises each one with the
// instruction set of the function it is inlined into.
namespace
{
// Inlining is forced because the loop must be compiled inside its caller: as a separate function
// it would use the baseline target, even when called from an AVX wrapper.
template <typename TFrom, typename TTo>
[[gnu::always_inline]] inline void ConvertLoop(const TFrom* __restrict from, TTo* __restrict to,
                                               int nSamples)
{
  for (int s = 0; s < nSamples; ++s)
    to[s] = static_cast<TTo>(from[s]);
}

[[gnu::always_inline]] inline void NarrowAddLoop(const double* __restrict from,
                                                 float* __restrict to, int nSamples)
{
  for (int s = 0; s < nSamples; ++s)
    to[s] += static_cast<float>(from[s]);
}

void WidenPortable(const float* from, double* to, int nSamples)
{
  ConvertLoop(from, to, nSamples);
}
void NarrowPortable(const double* from, float* to, int nSamples)
{
  ConvertLoop(from, to, nSamples);
}
void NarrowAddPortable(const double* from, float* to, int nSamples)
{
  NarrowAddLoop(from, to, nSamples);
}

constexpr SampleConverters kPortable{"portable", WidenPortable, NarrowPortable, NarrowAddPortable};

#if defined(__x86_64__)
[[gnu::target("avx")]] void WidenAvx(const float* from, double* to, int nSamples)
{
  ConvertLoop(from, to, nSamples);
}
[[gnu::target("avx")]] void NarrowAvx(const double* from, float* to, int nSamples)
{
  ConvertLoop(from, to, nSamples);
}
[[gnu::target("avx")]] void NarrowAddAvx(const double* from, float* to, int nSamples)
{
  NarrowAddLoop(from, to, nSamples);
}

constexpr SampleConverters kAvx{"avx", WidenAvx, NarrowAvx, NarrowAddAvx};

bool CpuHasAvx()
{
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}
#endif

struct Variants
{
  // Sized for the portable table plus one more; another variant needs a larger array.
  std::array<const SampleConverters*, 2> list{};
  int count = 0;
};

Variants FindVariants()
{
  Variants variants;
  // The portable table goes in unconditionally, so count is at least 1 and Best can index count -
  // 1.
  variants.list[static_cast<size_t>(variants.count++)] = &kPortable;
#if defined(__x86_64__)
  if (CpuHasAvx()) variants.list[static_cast<size_t>(variants.count++)] = &kAvx;
#endif
  return variants;
}

const Variants& AvailableVariants()
{
  static const Variants variants = FindVariants();
  return variants;
}
} // namespace

const SampleConverters& SampleConverters::Best()
{
  const Variants& variants = AvailableVariants();
  return *variants.list[static_cast<size_t>(variants.count - 1)];
}

std::span<const SampleConverters* const> SampleConverters::Available()
{
  const Variants& variants = AvailableVariants();
  // The span points into the static list, so it stays valid after the call.
  return {variants.list.data(), static_cast<size_t>(variants.count)};
}
