#pragma once

#include <cstdint>

// Four doubles as one value, written with the compiler's generic vector types, so the same
// source becomes AVX2 code inside a function compiled for AVX2 and pairs of SSE2 operations
// elsewhere. Only IEEE add, multiply, compare and bit operations: both give the same bits.
// Every helper is inlined into its caller, which decides the instruction set.
namespace lanes
{
using F64x4 = double __attribute__((vector_size(32)));
using I64x4 = long long __attribute__((vector_size(32)));
using F32x8 = float __attribute__((vector_size(32)));
using F32x4 = float __attribute__((vector_size(16)));
using I32x8 = int __attribute__((vector_size(32)));
using F64x4Unaligned = double __attribute__((vector_size(32), aligned(8), may_alias));
using F32x4Unaligned = float __attribute__((vector_size(16), aligned(4), may_alias));

#define BRACKLE_ALWAYS_INLINE inline __attribute__((always_inline))

BRACKLE_ALWAYS_INLINE F64x4 Splat(double x)
{
  return F64x4{x, x, x, x};
}
BRACKLE_ALWAYS_INLINE F64x4 Load(const double* p)
{
  return *reinterpret_cast<const F64x4Unaligned*>(p);
}
// Element by element: GCC makes one widening load of it, but two of a vector conversion.
BRACKLE_ALWAYS_INLINE F64x4 Load(const float* p)
{
  return F64x4{p[0], p[1], p[2], p[3]};
}
// Narrowing rounds to nearest, as static_cast does.
BRACKLE_ALWAYS_INLINE void Store(double* p, F64x4 x)
{
  *reinterpret_cast<F64x4Unaligned*>(p) = x;
}
BRACKLE_ALWAYS_INLINE void Store(float* p, F64x4 x)
{
  *reinterpret_cast<F32x4Unaligned*>(p) = __builtin_convertvector(x, F32x4Unaligned);
}
BRACKLE_ALWAYS_INLINE F64x4 Bits(I64x4 x)
{
  return reinterpret_cast<F64x4>(x);
}
BRACKLE_ALWAYS_INLINE I64x4 Bits(F64x4 x)
{
  return reinterpret_cast<I64x4>(x);
}
constexpr long long kSignBit = static_cast<long long>(0x8000000000000000ULL);

BRACKLE_ALWAYS_INLINE F64x4 Abs(F64x4 x)
{
  return Bits(Bits(x) & ~I64x4{kSignBit, kSignBit, kSignBit, kSignBit});
}
// The scalar clamp's comparisons per lane: a NaN passes through. The bounds are the caller's
// -1 and 1: compared with a vector it does not see as constant, GCC makes a max and a min
// of the two selections, with a constant one comparisons and blends.
BRACKLE_ALWAYS_INLINE F64x4 Clamp(F64x4 x, F64x4 lower, F64x4 upper)
{
  x = lower > x ? lower : x;
  return upper < x ? upper : x;
}
// Larger of |x| and peak per lane; a NaN x leaves the peak.
BRACKLE_ALWAYS_INLINE F64x4 RaisePeak(F64x4 peak, F64x4 x)
{
  const F64x4 magnitude = Abs(x);
  return magnitude > peak ? magnitude : peak;
}
// RoundHalfAway per lane, without a branch on the data: round to nearest even by adding and
// removing 2^52, then lift the ties that went down. Magnitudes from 2^52 on, infinities and
// NaN pass through; a zero result keeps the sign.
BRACKLE_ALWAYS_INLINE F64x4 RoundHalfAway(F64x4 x)
{
  const I64x4 sign = Bits(x) & I64x4{kSignBit, kSignBit, kSignBit, kSignBit};
  const F64x4 magnitude = Abs(x);
  const F64x4 big = Splat(4503599627370496.0);
  const F64x4 nearest = (magnitude + big) - big;
  const I64x4 tie = (magnitude - nearest) == Splat(0.5);
  const F64x4 away = nearest + Bits(tie & Bits(Splat(1.0)));
  const F64x4 rounded = Bits(Bits(away) | sign);
  return magnitude < big ? rounded : x;
}
// Lane j of the result is lane source[j] of x (source: 32-bit halves, see Expand).
BRACKLE_ALWAYS_INLINE F64x4 Permute(F64x4 x, I32x8 source)
{
#if defined(__clang__)
  const F32x8 halves = reinterpret_cast<F32x8>(x);
  const F32x8 out = {halves[source[0]], halves[source[1]], halves[source[2]], halves[source[3]],
                     halves[source[4]], halves[source[5]], halves[source[6]], halves[source[7]]};
  return reinterpret_cast<F64x4>(out);
#else
  return reinterpret_cast<F64x4>(__builtin_shuffle(reinterpret_cast<F32x8>(x), source));
#endif
}
BRACKLE_ALWAYS_INLINE F64x4 BroadcastLast(F64x4 x)
{
#if defined(__clang__)
  return __builtin_shufflevector(x, x, 3, 3, 3, 3);
#else
  return __builtin_shuffle(x, I64x4{3, 3, 3, 3});
#endif
}

// A sample-and-hold over four consecutive samples: bit j of `captures` marks a lane that
// takes its own sample; every other lane repeats the nearest capturing lane before it, or
// `before` when there is none. Tables indexed by the 16 capture patterns.
struct Expand
{
  I32x8 source[16];
  I64x4 fromBefore[16];

  Expand() : source{}, fromBefore{}
  {
    for (int pattern = 0; pattern < 16; ++pattern)
    {
      int last = -1;
      for (int lane = 0; lane < 4; ++lane)
      {
        if ((pattern >> lane) & 1) last = lane;
        const int from = last < 0 ? 0 : last;
        source[pattern][2 * lane] = 2 * from;
        source[pattern][2 * lane + 1] = 2 * from + 1;
        fromBefore[pattern][lane] = last < 0 ? -1 : 0;
      }
    }
  }

  BRACKLE_ALWAYS_INLINE F64x4 Apply(F64x4 x, F64x4 before, unsigned captures) const
  {
    const F64x4 held = Permute(x, source[captures]);
    return fromBefore[captures] < 0 ? before : held;
  }
};
inline const Expand kExpand;

// Lane j of the result is lane kJ of x.
template <int k0, int k1, int k2, int k3> BRACKLE_ALWAYS_INLINE F64x4 Pick(F64x4 x)
{
#if defined(__clang__)
  return __builtin_shufflevector(x, x, k0, k1, k2, k3);
#else
  return __builtin_shuffle(x, I64x4{k0, k1, k2, k3});
#endif
}

// Lanes before lane k (-1), for k = 0..3.
inline constexpr I64x4 kLanesBefore[4] = {
    {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};

} // namespace lanes
