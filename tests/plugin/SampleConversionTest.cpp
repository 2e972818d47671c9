// Every conversion variant must give, bit for bit, what static_cast gives: the host hears
// the same samples whichever instruction set the CPU offers.
#include "SampleConversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
constexpr int kMaxLength = 70; // past every vector width, with every remainder
constexpr int kMaxOffset = 7;  // every start alignment of a 32-byte vector

// Values next to the places where narrowing can go wrong: ties between two floats (to even),
// just off the ties, overflow to infinity, float subnormals and underflow, signed zeros,
// infinities and NaN.
std::vector<double> DoublesToNarrow()
{
  const double one = 1.0;
  const double halfUlp = std::ldexp(1.0, -24);
  const double maxFloat = std::numeric_limits<float>::max();
  const double minSubnormal = std::numeric_limits<float>::denorm_min();
  std::vector<double> values = {0.0,
                                -0.0,
                                one + halfUlp,
                                one + 3 * halfUlp,
                                -(one + halfUlp),
                                std::nextafter(one + halfUlp, 2.0),
                                std::nextafter(one + halfUlp, 0.0),
                                0.1,
                                -0.7,
                                maxFloat,
                                std::nextafter(maxFloat + std::ldexp(1.0, 103), 0.0),
                                maxFloat + std::ldexp(1.0, 103),
                                -1e300,
                                minSubnormal,
                                minSubnormal / 2,
                                std::nextafter(minSubnormal / 2, 1.0),
                                -minSubnormal * 3.5,
                                1e-320,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  // Then material with all mantissa bits busy.
  uint64_t state = 0x9E3779B97F4A7C15u;
  while (values.size() < kMaxLength + kMaxOffset)
  {
    state = state * 6364136223846793005u + 1442695040888963407u;
    values.push_back(std::ldexp(static_cast<double>(state >> 11), -53) * 4.0 - 2.0);
  }
  return values;
}

std::vector<float> FloatsToWiden()
{
  std::vector<float> values;
  for (const double value : DoublesToNarrow())
    values.push_back(static_cast<float>(value));
  return values;
}

template <typename T>
::testing::AssertionResult SameBits(const std::vector<T>& expected, const std::vector<T>& actual)
{
  for (size_t i = 0; i < expected.size(); ++i)
    if (std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(expected[i]) !=
        std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(actual[i]))
      return ::testing::AssertionFailure()
             << "sample " << i << ": expected " << expected[i] << ", got " << actual[i];
  return ::testing::AssertionSuccess();
}

// Runs one variant over every length and start offset; the samples around the converted
// range must stay untouched.
void CheckVariant(const SampleConverters& converters)
{
  const std::vector<double> doubles = DoublesToNarrow();
  const std::vector<float> floats = FloatsToWiden();
  const size_t size = doubles.size() + 1;
  for (int offset = 0; offset <= kMaxOffset; ++offset)
    for (int n = 0; n <= kMaxLength; ++n)
    {
      SCOPED_TRACE(::testing::Message()
                   << converters.name << ", offset " << offset << ", " << n << " samples");
      std::vector<double> wide(size, 5.0), wideExpected(size, 5.0);
      std::vector<float> narrow(size, 5.0f), narrowExpected(size, 5.0f);
      std::vector<float> sum(size, 0.25f), sumExpected(size, 0.25f);
      for (int s = offset; s < offset + n; ++s)
      {
        wideExpected[s] = static_cast<double>(floats[s]);
        narrowExpected[s] = static_cast<float>(doubles[s]);
        sumExpected[s] += static_cast<float>(doubles[s]);
      }
      converters.widen(floats.data() + offset, wide.data() + offset, n);
      converters.narrow(doubles.data() + offset, narrow.data() + offset, n);
      converters.narrowAdd(doubles.data() + offset, sum.data() + offset, n);
      ASSERT_TRUE(SameBits(wideExpected, wide));
      ASSERT_TRUE(SameBits(narrowExpected, narrow));
      ASSERT_TRUE(SameBits(sumExpected, sum));
    }
}

TEST(SampleConversion, EveryVariantMatchesTheScalarCastBitForBit)
{
  ASSERT_FALSE(SampleConverters::Available().empty());
  for (const SampleConverters* converters : SampleConverters::Available())
    CheckVariant(*converters);
}

// A host may run its audio thread under another rounding mode; the variants follow it as
// the scalar cast does.
TEST(SampleConversion, VariantsFollowTheRoundingModeLikeTheScalarCast)
{
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO})
  {
    const int previous = std::fegetround();
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const SampleConverters* converters : SampleConverters::Available())
      CheckVariant(*converters);
    std::fesetround(previous);
  }
}

TEST(SampleConversion, BestIsTheWidestVariantTheCpuRuns)
{
  const auto available = SampleConverters::Available();
  EXPECT_EQ(&SampleConverters::Best(), available.back());
#if defined(__x86_64__)
  __builtin_cpu_init();
  EXPECT_STREQ(SampleConverters::Best().name, __builtin_cpu_supports("avx") ? "avx" : "portable");
#endif
}
} // namespace
