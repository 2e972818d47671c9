#pragma once

#include "HalfAwayRounding.h"
#include "Lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#define BRACKLE_WIDE_VECTORS 1
#endif

// Whether the 4-wide loops (AVX2, chosen at run time) may run instead of the 2-wide SSE2
// ones. Both give the same bits: no contraction, only IEEE add, multiply, min and max.
// Tests clear it to exercise the narrow loops on machines that have AVX2.
struct WideVectors
{
#if defined(BRACKLE_WIDE_VECTORS)
  static bool Detect()
  {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }
  static inline bool enabled = Detect();
#else
  static inline bool enabled = false;
#endif
};

// Stereo in-place lo-fi processor: bit reduction, sample-and-hold, square-wave gate,
// dry/wet mix and clamp. Only the audio thread touches it; the owner writes the targets
// and the running state directly.
//
// Every sample each smoothed value moves by (target - smoothed) * 0.002f. Once all four
// have reached their fixed point (the step leaves the float unchanged), hold length,
// step count and mix weights are constants, so such blocks run in hold-period segments
// with the quantised held samples computed once per segment. Both loops produce the
// samples of the plain per-sample recurrence bit for bit.
template <typename T> class ZarnProcessor
{
public:
  double sampleRate = 44100.0;
  float targetBits = 9.0f;
  float smoothBits = 9.0f;
  float targetDownsample = 21.0f;
  float smoothDownsample = 21.0f;
  float targetGateRate = 0.0f;
  float smoothGateRate = 0.0f;
  float targetMix = 0.5f;
  float smoothMix = 0.5f;
  int holdCounter = 0;
  double heldLeft = 0.0;
  double heldRight = 0.0;
  double gatePhase = 0.0;

  void process(T* left, T* right, int count)
  {
    if (count <= 0) return;
    int done = 0;
    if (!SmoothersSettled()) done = ProcessGliding(left, right, count);
    MixStage stage;
    if (done < count)
      ProcessSettled(left + done, right + done, left + done, right + done, count - done, stage);
  }

  // The same from separate input channels; settled blocks read the input and write the
  // output in one pass. Outputs may share buffers with the inputs, only not crossed (each
  // output the other side's input): every sample is read before its index is written.
  void process(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int count)
  {
    if (count <= 0) return;
    if (settled())
    {
      MixStage stage;
      ProcessSettled(inLeft, inRight, outLeft, outRight, count, stage);
      return;
    }
    std::copy(inLeft, inLeft + count, outLeft);
    std::copy(inRight, inRight + count, outRight);
    process(outLeft, outRight, count);
  }

  // All four smoothed values are at their fixed points: the block needs no glide.
  bool settled() const { return SmoothersSettled(); }

  // How a settled block is mixed, by its hold length: sample by sample, four at a time, with
  // the wet term quantised from each sample itself (hold 1), from the captures only, four of
  // a channel at once, each lane taking its capture's term (holds 2 and 3), or once per
  // capture, at most one in four samples (holds 4 to 23); or in stretches of one held
  // sample, each long enough to pay for its setup (longer holds, and step counts MixHeld
  // cannot take, see below). Each gives the bits of the per-sample recurrence: the same
  // operations on the same values, only fewer of them repeated.
  enum class SettledPath
  {
    kOwnSample,
    kHeldSample,
    kOneCapture,
    kStretches
  };
  // The one place that picks the settled path. MixHeld multiplies the rounded sample by
  // inverse * wetWeight at once. With a step count 2^k, 0 <= k <= 1000, both products are
  // exact (a power of two times a double that neither underflows nor overflows: the rounded
  // sample is 0, NaN, infinite or at least 1 in magnitude, the weight a float), so one
  // rounding of the exact product is what the two multiplications give. Other counts (no
  // exact reciprocal, which exp2f of an integer never gives, or fewer than one step) take
  // the stretches.
  SettledPath settledPath() const
  {
    return PathFor(HoldLength(smoothDownsample), StepCount(RoundHalfAway(smoothBits)));
  }

  // One stretch of a settled block: its samples are clamp(dryWeight * in + term), with one
  // wet term per channel.
  struct SettledRun
  {
    int length;
    double termLeft;
    double termRight;
  };
  static constexpr int kRunBatch = 64;

  // Processes a block of a settled() processor on its settledPath(), handing the block to the
  // stage in order: in batches of stretches, stage.Mix(inL, inR, outL, outR, runs, nRuns,
  // dryWeight), or in segments of one gate state, stage.MixHeld(inL, inR, outL, outR, n,
  // segment), each writing from the given positions on as MixStage computes it (or a
  // function of it, MixHeld through ZarnProcessor::MixHeld with a tail of its own). Every
  // input sample is read before the batch or segment holding it is written.
  // Same aliasing rule as process. S is the sample type of the channels, which may be
  // narrower than T: captured samples are widened exactly, and the stage writes the output.
  template <typename S, typename Stage>
  void processSettled(const S* inLeft, const S* inRight, S* outLeft, S* outRight, int count,
                      Stage& stage)
  {
    if (count > 0) ProcessSettled(inLeft, inRight, outLeft, outRight, count, stage);
  }

  // A stretch of a settled block with one gate state, mixed sample by sample: each sample
  // gets the wet term of its own held sample, so short holds cost no more than long ones.
  struct HeldSegment
  {
    double count;    // the quantised wet term: RoundHalfAway(held * count) * wetScale
    double wetScale; // inverse * wetWeight, see ProcessSettled
    double dryWeight;
    double closedTerm;
    double heldLeft; // held before the first sample
    double heldRight;
    int counter; // hold counter of the first sample, 0 <= counter < hold
    int hold;
    SettledPath path; // not kStretches
    bool open;
    // The output clamp, as data (see lanes::Clamp).
    double lower = -1.0;
    double upper = 1.0;
  };

  // Mixes n samples of a held segment four at a time, handing each group to
  // tail.Put(offset, mixL, mixR, lanes) (lanes < 4 only for the last group; the others
  // hold padding): mix = clamp(dryWeight * in + wetWeight * quantised held), the gate
  // closed: + closedTerm. The same operations in the same order as the per-sample
  // recurrence, so the same bits. Reads each group before the tail writes it. Returns the
  // tail (a copy kept in registers meanwhile).
  template <typename S, typename Tail>
  static Tail MixHeld(const S* inLeft, const S* inRight, int n, const HeldSegment& segment,
                      Tail tail)
  {
    const Wet wet = !segment.open                              ? Wet::kClosed
                    : segment.path == SettledPath::kOwnSample  ? Wet::kOwnSample
                    : segment.path == SettledPath::kHeldSample ? Wet::kHeldSample
                                                               : Wet::kOneCapture;
#if defined(BRACKLE_WIDE_VECTORS)
    if (WideVectors::enabled)
    {
      if (wet == Wet::kClosed)
        MixHeldWide<Wet::kClosed>(inLeft, inRight, n, segment, tail);
      else if (wet == Wet::kOwnSample)
        MixHeldWide<Wet::kOwnSample>(inLeft, inRight, n, segment, tail);
      else if (wet == Wet::kHeldSample)
        MixHeldWide<Wet::kHeldSample>(inLeft, inRight, n, segment, tail);
      else
        MixHeldWide<Wet::kOneCapture>(inLeft, inRight, n, segment, tail);
      return tail;
    }
#endif
    if (wet == Wet::kClosed) return MixHeldLoop<Wet::kClosed>(inLeft, inRight, n, segment, tail);
    if (wet == Wet::kOwnSample)
      return MixHeldLoop<Wet::kOwnSample>(inLeft, inRight, n, segment, tail);
    if (wet == Wet::kHeldSample)
      return MixHeldLoop<Wet::kHeldSample>(inLeft, inRight, n, segment, tail);
    return MixHeldLoop<Wet::kOneCapture>(inLeft, inRight, n, segment, tail);
  }

  // out = clamp(dryWeight * in + term) over each stretch.
  struct MixStage
  {
    void Mix(const T* inLeft, const T* inRight, T* outLeft, T* outRight, const SettledRun* runs,
             int nRuns, double dryWeight)
    {
      MixRuns(inLeft, inRight, outLeft, outRight, runs, nRuns, dryWeight);
    }
    void MixHeld(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int n,
                 const HeldSegment& segment)
    {
      ZarnProcessor::MixHeld(inLeft, inRight, n, segment, StoreTail{outLeft, outRight});
    }
  };

private:
  // Measured: from a hold of 24 on, the stretches cost less per sample.
  static constexpr int kHeldUpToHold = 23;
  static constexpr double kPhaseWrap = 1000000.0;
  static constexpr float kGateThreshold = 0.05f;
  // Samples per pass of the chunked loops: gate states and wet terms of a chunk are laid
  // out first, then the whole chunk is mixed in one loop the compiler can vectorise.
  static constexpr int kChunk = 256;
  // Marks an integer part that is not tracked (negative, huge or NaN phase); a negative
  // phase kept in [-2, -1) by it takes the general fraction.
  static constexpr double kNoWhole = -2.0;

  static float Smooth(float target, float smoothed)
  {
    return (target - smoothed) * 0.002f + smoothed;
  }
  static bool SameBits(float a, float b)
  {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  }
  static bool SameBits(double a, double b)
  {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }
  bool SmoothersSettled() const
  {
    return SameBits(Smooth(targetBits, smoothBits), smoothBits) &&
           SameBits(Smooth(targetDownsample, smoothDownsample), smoothDownsample) &&
           SameBits(Smooth(targetGateRate, smoothGateRate), smoothGateRate) &&
           SameBits(Smooth(targetMix, smoothMix), smoothMix);
  }

  static int HoldLength(float smoothedDownsample)
  {
    const int hold = static_cast<int>(RoundHalfAway(smoothedDownsample));
    return hold < 2 ? 1 : hold;
  }
  // The quantiser's step count 2^bits. Dividing by a power of two (or by 0, infinity or NaN)
  // gives the same bits as multiplying by its exact reciprocal, which is much cheaper.
  struct Steps
  {
    double count;
    double inverse;
    bool exactInverse;
  };
  static Steps StepCount(float roundedBits)
  {
    const double count = static_cast<double>(std::exp2f(roundedBits));
    int exponent = 0;
    const bool powerOfTwo = std::frexp(count, &exponent) == 0.5;
    const bool special = count == 0.0 || std::isinf(count) || std::isnan(count);
    return {count, 1.0 / count, powerOfTwo || special};
  }
  static SettledPath PathFor(int hold, const Steps& steps)
  {
    if (hold > kHeldUpToHold || !steps.exactInverse || !(steps.count >= 1.0) ||
        !(steps.count <= 0x1p1000))
      return SettledPath::kStretches;
    if (hold == 1) return SettledPath::kOwnSample;
    return hold < 4 ? SettledPath::kHeldSample : SettledPath::kOneCapture;
  }
  // (counter + 1) modulo hold, dividing only when the counter lies outside 0..hold-1.
  static int NextCounter(int counter, int hold)
  {
    const int next = counter + 1;
    if (static_cast<unsigned>(next) < static_cast<unsigned>(hold)) return next;
    return next == hold ? 0 : next % hold;
  }
  static double Fraction(double phase)
  {
    return phase - std::trunc(phase);
  }
  static double AdvancePhase(double phase, double increment)
  {
    double next = phase + increment;
    if (next > kPhaseWrap) next = next - std::trunc(next);
    return next;
  }
  // Within one binade of the phase (below the wrap) every addition of the increment adds
  // the same rounded stride, unless the increment lies exactly halfway between two strides.
  // Then the phase after k samples is phase + k * stride, exactly: k * stride and the sum
  // are multiples of the binade's unit below its top. Returns how many samples from here
  // (at most maxRun) this holds for, with the stride; 0 when the next sample must be done
  // one addition at a time.
  static int ExactStrideRun(double phase, double increment, int maxRun, double& stride)
  {
    if (!(phase > 0.0) || !(increment >= 0.0) || maxRun < 1) return 0;
    int exponent = 0;
    std::frexp(phase, &exponent);
    const double top = std::min(std::ldexp(1.0, exponent), kPhaseWrap);
    const double halfUnit = std::ldexp(1.0, exponent - 54);
    const double next = phase + increment;
    if (!(next < top)) return 0;
    stride = next - phase;
    if (!(std::fabs(increment - stride) < halfUnit)) return 0;
    if (stride == 0.0) return maxRun;
    const double room = std::floor((top - phase) / stride) - 2.0;
    if (!(room >= 1.0)) return 0;
    return room < static_cast<double>(maxRun) ? static_cast<int>(room) : maxRun;
  }
  // The phase after n further samples.
  static double AdvancePhaseBy(double phase, double increment, int n)
  {
    while (n > 0)
    {
      double stride = 0.0;
      if (const int run = ExactStrideRun(phase, increment, n, stride); run > 0)
      {
        phase = phase + static_cast<double>(run) * stride;
        n -= run;
        continue;
      }
      const double next = AdvancePhase(phase, increment);
      if (SameBits(next, phase)) break;
      phase = next;
      --n;
    }
    return phase;
  }
  static double Quantise(double held, const Steps& steps)
  {
    const double scaled = RoundHalfAway(held * steps.count);
    return steps.exactInverse ? scaled * steps.inverse : scaled / steps.count;
  }
  // Quantise for both channels at once, without a branch on the data: round to nearest
  // even by adding and removing 2^52, then lift the ties that went down. Magnitudes from
  // 2^52 on, infinities and NaN pass through, as in RoundHalfAway.
  static void QuantisePair(double heldL, double heldR, const Steps& steps, double& wetL,
                           double& wetR)
  {
#if defined(__SSE2__)
    const __m128d x = _mm_mul_pd(_mm_set_pd(heldR, heldL), _mm_set1_pd(steps.count));
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d magnitude = _mm_andnot_pd(signBit, x);
    const __m128d big = _mm_set1_pd(4503599627370496.0);
    const __m128d nearest = _mm_sub_pd(_mm_add_pd(magnitude, big), big);
    const __m128d tie = _mm_cmpeq_pd(_mm_sub_pd(magnitude, nearest), _mm_set1_pd(0.5));
    const __m128d away = _mm_add_pd(nearest, _mm_and_pd(tie, _mm_set1_pd(1.0)));
    const __m128d rounded = _mm_or_pd(away, _mm_and_pd(signBit, x));
    const __m128d small = _mm_cmplt_pd(magnitude, big);
    const __m128d scaled = _mm_or_pd(_mm_and_pd(small, rounded), _mm_andnot_pd(small, x));
    const __m128d wet = steps.exactInverse ? _mm_mul_pd(scaled, _mm_set1_pd(steps.inverse))
                                           : _mm_div_pd(scaled, _mm_set1_pd(steps.count));
    double lanes[2];
    _mm_storeu_pd(lanes, wet);
    wetL = lanes[0];
    wetR = lanes[1];
#else
    wetL = Quantise(heldL, steps);
    wetR = Quantise(heldR, steps);
#endif
  }
  // Written as the IEEE max and min (NaN passes through), so vector loops keep it cheap.
  static double Clamp(double x)
  {
    x = -1.0 > x ? -1.0 : x;
    return 1.0 < x ? 1.0 : x;
  }

  enum : unsigned
  {
    kMovesBits = 1,
    kMovesDownsample = 2,
    kMovesGate = 4,
    kMovesMix = 8,
  };
  // The smoothers that are not yet at their fixed point. The others keep their value for
  // the whole block, as the targets do not change within it.
  unsigned MovingSmoothers() const
  {
    unsigned moving = 0;
    if (!SameBits(Smooth(targetBits, smoothBits), smoothBits)) moving |= kMovesBits;
    if (!SameBits(Smooth(targetDownsample, smoothDownsample), smoothDownsample))
      moving |= kMovesDownsample;
    if (!SameBits(Smooth(targetGateRate, smoothGateRate), smoothGateRate)) moving |= kMovesGate;
    if (!SameBits(Smooth(targetMix, smoothMix), smoothMix)) moving |= kMovesMix;
    return moving;
  }

  // Full recurrence per sample, with only the moving smoothers stepped and everything derived
  // from them recomputed. Returns the number of samples done: it stops after the first sample
  // that left all smoothed values unchanged, as they are then fixed.
  int ProcessGliding(T* left, T* right, int count)
  {
    switch (MovingSmoothers())
    {
    case 1:
      return Glide<1>(left, right, count);
    case 2:
      return Glide<2>(left, right, count);
    case 3:
      return Glide<3>(left, right, count);
    case 4:
      return Glide<4>(left, right, count);
    case 5:
      return Glide<5>(left, right, count);
    case 6:
      return Glide<6>(left, right, count);
    case 7:
      return Glide<7>(left, right, count);
    case 8:
      return Glide<8>(left, right, count);
    case 9:
      return Glide<9>(left, right, count);
    case 10:
      return Glide<10>(left, right, count);
    case 11:
      return Glide<11>(left, right, count);
    case 12:
      return Glide<12>(left, right, count);
    case 13:
      return Glide<13>(left, right, count);
    case 14:
      return Glide<14>(left, right, count);
    case 15:
      return Glide<15>(left, right, count);
    default:
      return 0;
    }
  }

  template <unsigned kMoving> int Glide(T* left, T* right, int count)
  {
    float bits = smoothBits;
    float downsample = smoothDownsample;
    float gateRate = smoothGateRate;
    float mix = smoothMix;
    int counter = holdCounter;
    double heldL = heldLeft;
    double heldR = heldRight;
    double phase = gatePhase;

    int hold = HoldLength(downsample);
    float roundedBits = RoundHalfAway(bits);
    Steps steps = StepCount(roundedBits);
    double increment = static_cast<double>(gateRate) / sampleRate;
    bool gated = gateRate > kGateThreshold;
    double dryWeight = static_cast<double>(1.0f - mix);
    double wetWeight = static_cast<double>(mix);
    double wetL = Quantise(heldL, steps);
    double wetR = Quantise(heldR, steps);
    double whole = kNoWhole;
    constexpr bool kGateFixed = (kMoving & kMovesGate) == 0;
    double gateStates[kGateFixed ? kChunk : 1];
    int gateLen = 0;
    int gatePos = 0;
    double gateStartPhase = phase;

    int i = 0;
    while (i < count)
    {
      bool settled = true;
      if constexpr ((kMoving & kMovesBits) != 0)
      {
        const float next = Smooth(targetBits, bits);
        settled = settled && SameBits(next, bits);
        bits = next;
        const float rounded = RoundHalfAway(bits);
        if (!SameBits(rounded, roundedBits))
        {
          roundedBits = rounded;
          steps = StepCount(rounded);
          wetL = Quantise(heldL, steps);
          wetR = Quantise(heldR, steps);
        }
      }
      if constexpr ((kMoving & kMovesDownsample) != 0)
      {
        const float next = Smooth(targetDownsample, downsample);
        settled = settled && SameBits(next, downsample);
        downsample = next;
        hold = HoldLength(downsample);
      }
      if constexpr ((kMoving & kMovesGate) != 0)
      {
        const float next = Smooth(targetGateRate, gateRate);
        settled = settled && SameBits(next, gateRate);
        gateRate = next;
        increment = static_cast<double>(gateRate) / sampleRate;
        gated = gateRate > kGateThreshold;
      }
      if constexpr ((kMoving & kMovesMix) != 0)
      {
        const float next = Smooth(targetMix, mix);
        settled = settled && SameBits(next, mix);
        mix = next;
        dryWeight = static_cast<double>(1.0f - mix);
        wetWeight = static_cast<double>(mix);
      }

      const double dryL = static_cast<double>(left[i]);
      const double dryR = static_cast<double>(right[i]);
      if (counter == 0)
      {
        heldL = dryL;
        heldR = dryR;
        QuantisePair(heldL, heldR, steps, wetL, wetR);
      }
      counter = NextCounter(counter, hold);

      bool open = true;
      if constexpr (kGateFixed)
      {
        // The phase does not depend on the glide: its gate states come a chunk at a time.
        if (gated)
        {
          if (gatePos == gateLen)
          {
            gateStartPhase = phase;
            gateLen = std::min(kChunk, count - i);
            phase = GateStates(gateStates, gateLen, phase, increment);
            gatePos = 0;
          }
          open = gateStates[gatePos++] != 0.0;
        }
      }
      else
      {
        if (gated)
        {
          // The integer part of a phase in 0..1 000 000 is kept while the phase stays in
          // [whole, whole + 1); there frac < 0.5 is phase < whole + 0.5, exactly.
          if (!(phase >= whole && phase < whole + 1.0))
            whole = phase >= 0.0 && phase <= kPhaseWrap ? std::trunc(phase) : kNoWhole;
          open = whole == kNoWhole ? Fraction(phase) < 0.5 : phase < whole + 0.5;
        }
        phase = AdvancePhase(phase, increment);
      }

      left[i] = static_cast<T>(Clamp(dryWeight * dryL + wetWeight * (open ? wetL : 0.0)));
      right[i] = static_cast<T>(Clamp(dryWeight * dryR + wetWeight * (open ? wetR : 0.0)));
      ++i;
      if (settled) break;
    }
    if constexpr (kGateFixed)
    {
      if (!gated)
        phase = AdvancePhaseBy(phase, increment, i);
      else if (gatePos < gateLen)
        phase = AdvancePhaseBy(gateStartPhase, increment, gatePos);
    }

    smoothBits = bits;
    smoothDownsample = downsample;
    smoothGateRate = gateRate;
    smoothMix = mix;
    holdCounter = counter;
    heldLeft = heldL;
    heldRight = heldR;
    gatePhase = phase;
    return i;
  }

  // All four smoothed values are fixed points: everything but the held samples, the
  // counter and the phase is constant for the rest of the block.
  template <typename S, typename Stage>
  void ProcessSettled(const S* inLeft, const S* inRight, S* outLeft, S* outRight, int count,
                      Stage& stage)
  {
    const int hold = HoldLength(smoothDownsample);
    const Steps steps = StepCount(RoundHalfAway(smoothBits));
    if (const SettledPath path = PathFor(hold, steps); path != SettledPath::kStretches)
      return ProcessSettledHeld(inLeft, inRight, outLeft, outRight, count, hold, steps, path,
                                stage);
    const double dryWeight = static_cast<double>(1.0f - smoothMix);
    const double wetWeight = static_cast<double>(smoothMix);
    const bool gated = smoothGateRate > kGateThreshold;
    const double increment = static_cast<double>(smoothGateRate) / sampleRate;

    int counter = holdCounter;
    double phase = gatePhase;
    int i = 0;
    SettledRun runs[kRunBatch];
    int nRuns = 0;
    int batchStart = 0;
    auto addRun = [&](int length, double termL, double termR)
    {
      runs[nRuns++] = {length, termL, termR};
      if (nRuns < kRunBatch) return;
      stage.Mix(inLeft + batchStart, inRight + batchStart, outLeft + batchStart,
                outRight + batchStart, runs, nRuns, dryWeight);
      nRuns = 0;
      batchStart = i + length;
    };

    // A counter outside 0..hold-1 (left over from a longer hold) folds back one sample at
    // a time; no capture happens on the way.
    while (i < count && static_cast<unsigned>(counter) >= static_cast<unsigned>(hold))
    {
      counter = NextCounter(counter, hold);
      const double frac = Fraction(phase);
      phase = AdvancePhase(phase, increment);
      const bool open = !gated || frac < 0.5;
      const double wetL = open ? Quantise(heldLeft, steps) : 0.0;
      const double wetR = open ? Quantise(heldRight, steps) : 0.0;
      addRun(1, wetWeight * wetL, wetWeight * wetR);
      ++i;
    }
    const double closedTerm = wetWeight * 0.0;
    double openTermL = wetWeight * Quantise(heldLeft, steps);
    double openTermR = wetWeight * Quantise(heldRight, steps);
    // Each stretch of samples sharing the held samples and the gate state is mixed with
    // constant wet terms; a capture reads its input before the stretch is written.
    auto mixUntil = [&](int end, bool open)
    {
      while (i < end)
      {
        if (counter == 0)
        {
          heldLeft = static_cast<double>(inLeft[i]);
          heldRight = static_cast<double>(inRight[i]);
          double wetL = 0.0;
          double wetR = 0.0;
          QuantisePair(heldLeft, heldRight, steps, wetL, wetR);
          openTermL = wetWeight * wetL;
          openTermR = wetWeight * wetR;
        }
        const int run = std::min(hold - counter, end - i);
        addRun(run, open ? openTermL : closedTerm, open ? openTermR : closedTerm);
        i += run;
        counter += run;
        if (counter == hold) counter = 0;
      }
    };
    phase = ForEachGateRun(phase, increment, gated, i, count, mixUntil);
    if (nRuns > 0)
      stage.Mix(inLeft + batchStart, inRight + batchStart, outLeft + batchStart,
                outRight + batchStart, runs, nRuns, dryWeight);

    holdCounter = counter;
    gatePhase = phase;
  }

  // The settled block in segments of one gate state, each mixed by the stage's MixHeld. Only
  // the counter, the held samples and the phase carry from one segment to the next.
  template <typename S, typename Stage>
  void ProcessSettledHeld(const S* inLeft, const S* inRight, S* outLeft, S* outRight, int count,
                          int hold, const Steps& steps, SettledPath path, Stage& stage)
  {
    HeldSegment segment{steps.count,
                        steps.inverse * static_cast<double>(smoothMix),
                        static_cast<double>(1.0f - smoothMix),
                        static_cast<double>(smoothMix) * 0.0,
                        heldLeft,
                        heldRight,
                        holdCounter,
                        hold,
                        path,
                        true};
    const bool gated = smoothGateRate > kGateThreshold;
    const double increment = static_cast<double>(smoothGateRate) / sampleRate;
    int i = 0;
    // Mixes samples i..end-1, whose gate state is `open`.
    auto mixUntil = [&](int end, bool open)
    {
      segment.open = open;
      if (segment.counter >= hold)
      {
        // A counter left over from a longer hold: this sample captures nothing, and the
        // counter is back in 0..hold-1 after it (a one-sample segment at counter 1 of 4
        // captures nothing either).
        HeldSegment first = segment;
        first.counter = 1;
        first.hold = 4;
        first.path = SettledPath::kOneCapture;
        stage.MixHeld(inLeft + i, inRight + i, outLeft + i, outRight + i, 1, first);
        segment.counter = NextCounter(segment.counter, hold);
        if (++i == end) return;
      }
      const int n = end - i;
      // The last capture of the segment, read before the stage writes over it in place.
      const int first = segment.counter == 0 ? 0 : hold - segment.counter;
      double nextLeft = segment.heldLeft;
      double nextRight = segment.heldRight;
      if (first < n)
      {
        const int last = i + first + (n - 1 - first) / hold * hold;
        nextLeft = static_cast<double>(inLeft[last]);
        nextRight = static_cast<double>(inRight[last]);
      }
      stage.MixHeld(inLeft + i, inRight + i, outLeft + i, outRight + i, n, segment);
      segment.heldLeft = nextLeft;
      segment.heldRight = nextRight;
      segment.counter = static_cast<int>((segment.counter + n % hold) % hold);
      i = end;
    };
    double phase = gatePhase;
    phase = ForEachGateRun(phase, increment, gated, i, count, mixUntil);
    heldLeft = segment.heldLeft;
    heldRight = segment.heldRight;
    holdCounter = segment.counter;
    gatePhase = phase;
  }

  // The output tail of MixHeld for the crusher alone: the mixed samples are the output.
  struct StoreTail
  {
    T* left;
    T* right;
    BRACKLE_ALWAYS_INLINE void Put(int offset, lanes::F64x4 mixL, lanes::F64x4 mixR, int n)
    {
      if (n == 4)
      {
        lanes::Store(left + offset, mixL);
        lanes::Store(right + offset, mixR);
        return;
      }
      for (int j = 0; j < n; ++j)
      {
        left[offset + j] = static_cast<T>(mixL[j]);
        right[offset + j] = static_cast<T>(mixR[j]);
      }
    }
  };

  // How a segment's samples get their wet term: none (gate closed), or as its SettledPath
  // says. kOneCapture keeps the wet term of the held sample: the old one before the capturing
  // lane, the new one from it on.
  enum class Wet
  {
    kClosed,
    kOwnSample,
    kHeldSample,
    kOneCapture
  };

  struct HeldConstants
  {
    lanes::F64x4 count, wetScale, dryWeight, closedTerm, lower, upper;
  };
  // MixHeld's loop; inlined into the narrow and the wide entry, which set the instruction set.
  template <Wet kWet, typename S, typename Tail>
  static BRACKLE_ALWAYS_INLINE Tail MixHeldLoop(const S* inLeft, const S* inRight, int n,
                                                const HeldSegment& segment, Tail tail)
  {
    using lanes::F64x4;
    const HeldConstants k{lanes::Splat(segment.count),     lanes::Splat(segment.wetScale),
                          lanes::Splat(segment.dryWeight), lanes::Splat(segment.closedTerm),
                          lanes::Splat(segment.lower),     lanes::Splat(segment.upper)};
    const int hold = segment.hold;
    const int step = 4 % hold;
    int counter = segment.counter;
    // Held samples (or, for kOneCapture, their wet terms) before the group.
    F64x4 beforeL = lanes::Splat(segment.heldLeft);
    F64x4 beforeR = lanes::Splat(segment.heldRight);
    if constexpr (kWet == Wet::kOneCapture)
    {
      beforeL = lanes::RoundHalfAway(beforeL * k.count) * k.wetScale;
      beforeR = lanes::RoundHalfAway(beforeR * k.count) * k.wetScale;
    }
    int i = 0;
    if constexpr (kWet == Wet::kHeldSample)
    {
      // From counter 0 on, whole periods of `hold` groups: after a head of one or two samples.
      // The group after them captures in its first lane, so needs no held sample before it.
      if (counter != 0 && n > 0)
      {
        i = std::min(n, hold - counter);
        MixHeldPartial<kWet>(inLeft, inRight, 0, i, hold, counter, k, beforeL, beforeR, tail);
        counter = (counter + i) % hold;
      }
      if (hold == 2)
        for (; i + 8 <= n; i += 8)
          MixHeldPeriod<2>(inLeft + i, inRight + i, i, k, tail);
      else
        for (; i + 12 <= n; i += 12)
          MixHeldPeriod<3>(inLeft + i, inRight + i, i, k, tail);
    }
#pragma GCC unroll 2
    for (; i + 4 <= n; i += 4)
    {
      MixHeldGroup<kWet>(inLeft + i, inRight + i, i, 4, hold, counter, k, beforeL, beforeR, tail);
      counter += step;
      if (counter >= hold) counter -= hold;
    }
    if (i < n)
      MixHeldPartial<kWet>(inLeft, inRight, i, n, hold, counter, k, beforeL, beforeR, tail);
    return tail;
  }
  // Samples i..n-1 (one to three) as a group padded with silence that no lane keeps.
  template <Wet kWet, typename S, typename Tail>
  static BRACKLE_ALWAYS_INLINE void
  MixHeldPartial(const S* inLeft, const S* inRight, int i, int n, int hold, int counter,
                 const HeldConstants& k, lanes::F64x4& beforeL, lanes::F64x4& beforeR, Tail& tail)
  {
    S padL[4] = {};
    S padR[4] = {};
    for (int j = 0; i + j < n; ++j)
    {
      padL[j] = inLeft[i + j];
      padR[j] = inRight[i + j];
    }
    MixHeldGroup<kWet>(padL, padR, i, n - i, hold, counter, k, beforeL, beforeR, tail);
  }
  // kHold groups from counter 0 on (a hold of 2 or 3): their four captures per channel are
  // quantised as one vector, and each lane takes the wet term of its capture from it.
  template <int kHold, typename S, typename Tail>
  static BRACKLE_ALWAYS_INLINE void MixHeldPeriod(const S* inL, const S* inR, int offset,
                                                  const HeldConstants& k, Tail& tail)
  {
    using lanes::F64x4;
    const F64x4 capturedL = {static_cast<double>(inL[0]), static_cast<double>(inL[kHold]),
                             static_cast<double>(inL[2 * kHold]),
                             static_cast<double>(inL[3 * kHold])};
    const F64x4 capturedR = {static_cast<double>(inR[0]), static_cast<double>(inR[kHold]),
                             static_cast<double>(inR[2 * kHold]),
                             static_cast<double>(inR[3 * kHold])};
    const F64x4 wetL = lanes::RoundHalfAway(capturedL * k.count) * k.wetScale;
    const F64x4 wetR = lanes::RoundHalfAway(capturedR * k.count) * k.wetScale;
    MixPeriodGroup<kHold, 0>(inL, inR, offset, wetL, wetR, k, tail);
    MixPeriodGroup<kHold, 1>(inL, inR, offset, wetL, wetR, k, tail);
    if constexpr (kHold == 3) MixPeriodGroup<kHold, 2>(inL, inR, offset, wetL, wetR, k, tail);
  }
  // Group kGroup of a period: sample 4 * kGroup + lane holds capture (4 * kGroup + lane) / kHold.
  template <int kHold, int kGroup, typename S, typename Tail>
  static BRACKLE_ALWAYS_INLINE void MixPeriodGroup(const S* inL, const S* inR, int offset,
                                                   lanes::F64x4 wetL, lanes::F64x4 wetR,
                                                   const HeldConstants& k, Tail& tail)
  {
    constexpr int kFirst = 4 * kGroup;
    const lanes::F64x4 dryL = lanes::Load(inL + kFirst);
    const lanes::F64x4 dryR = lanes::Load(inR + kFirst);
    const lanes::F64x4 termL = lanes::Pick<kFirst / kHold, (kFirst + 1) / kHold,
                                           (kFirst + 2) / kHold, (kFirst + 3) / kHold>(wetL);
    const lanes::F64x4 termR = lanes::Pick<kFirst / kHold, (kFirst + 1) / kHold,
                                           (kFirst + 2) / kHold, (kFirst + 3) / kHold>(wetR);
    tail.Put(offset + kFirst, lanes::Clamp(k.dryWeight * dryL + termL, k.lower, k.upper),
             lanes::Clamp(k.dryWeight * dryR + termR, k.lower, k.upper), 4);
  }
  template <Wet kWet, typename S, typename Tail>
  static BRACKLE_ALWAYS_INLINE void
  MixHeldGroup(const S* inL, const S* inR, int offset, int n, int hold, int counter,
               const HeldConstants& k, lanes::F64x4& beforeL, lanes::F64x4& beforeR, Tail& tail)
  {
    using lanes::F64x4;
    const F64x4 dryL = lanes::Load(inL);
    const F64x4 dryR = lanes::Load(inR);
    F64x4 termL = k.closedTerm;
    F64x4 termR = k.closedTerm;
    if constexpr (kWet == Wet::kOwnSample)
    {
      termL = lanes::RoundHalfAway(dryL * k.count) * k.wetScale;
      termR = lanes::RoundHalfAway(dryR * k.count) * k.wetScale;
    }
    if constexpr (kWet == Wet::kHeldSample)
    {
      // Lanes capture where (counter + lane) % hold == 0.
      static constexpr unsigned char kCaptures[2][3] = {{0x5, 0xA, 0}, {0x9, 0x4, 0x2}};
      const unsigned captures = kCaptures[hold - 2][counter];
      const F64x4 heldL = lanes::kExpand.Apply(dryL, beforeL, captures);
      const F64x4 heldR = lanes::kExpand.Apply(dryR, beforeR, captures);
      termL = lanes::RoundHalfAway(heldL * k.count) * k.wetScale;
      termR = lanes::RoundHalfAway(heldR * k.count) * k.wetScale;
      beforeL = lanes::BroadcastLast(heldL);
      beforeR = lanes::BroadcastLast(heldR);
    }
    if constexpr (kWet == Wet::kOneCapture)
    {
      termL = beforeL;
      termR = beforeR;
      // The lane that captures, if any: (counter + first) % hold == 0.
      const int first = counter == 0 ? 0 : hold - counter;
      if (first < 4)
      {
        const F64x4 heldL = lanes::Splat(static_cast<double>(inL[first]));
        const F64x4 heldR = lanes::Splat(static_cast<double>(inR[first]));
        beforeL = lanes::RoundHalfAway(heldL * k.count) * k.wetScale;
        beforeR = lanes::RoundHalfAway(heldR * k.count) * k.wetScale;
        const lanes::I64x4 earlier = lanes::kLanesBefore[first];
        termL = earlier < 0 ? termL : beforeL;
        termR = earlier < 0 ? termR : beforeR;
      }
    }
    tail.Put(offset, lanes::Clamp(k.dryWeight * dryL + termL, k.lower, k.upper),
             lanes::Clamp(k.dryWeight * dryR + termR, k.lower, k.upper), n);
  }
#if defined(BRACKLE_WIDE_VECTORS)
  // The tail by reference: code built for AVX passes and returns vectors in other registers.
  template <Wet kWet, typename S, typename Tail>
  __attribute__((target("avx2"))) static void MixHeldWide(const S* inLeft, const S* inRight, int n,
                                                          const HeldSegment& segment, Tail& tail)
  {
    tail = MixHeldLoop<kWet>(inLeft, inRight, n, segment, tail);
  }
#endif

  // Calls mixUntil(end, open) for each run of one gate state from sample `from` to `count`
  // (all of it open when not gated) and returns the phase after the last sample.
  template <typename MixUntil>
  static double ForEachGateRun(double phase, double increment, bool gated, int from, int count,
                               MixUntil& mixUntil)
  {
    if (!gated)
    {
      phase = AdvancePhaseBy(phase, increment, count - from);
      mixUntil(count, true);
      return phase;
    }
    for (int i = from; i < count;)
    {
      bool open = true;
      i += GateRun(phase, increment, count - i, open);
      mixUntil(i, open);
    }
    return phase;
  }

  // The gate state of the next sample and how many samples from it on (1 to maxRun) share
  // that state; moves the phase past them. Within an exact-stride run the phase of sample k
  // is phase + k * stride, increasing, so the run ends where it first reaches the next half
  // or whole cycle: estimated by one division, then settled exactly.
  static int GateRun(double& phase, double increment, int maxRun, bool& open)
  {
    double stride = 0.0;
    const int run = ExactStrideRun(phase, increment, maxRun, stride);
    if (run == 0)
    {
      open = Fraction(phase) < 0.5;
      phase = AdvancePhase(phase, increment);
      return 1;
    }
    // 0 < start < 1 000 000: the int conversion truncates like std::trunc.
    const double start = phase;
    const double whole = static_cast<double>(static_cast<int>(start));
    open = start - whole < 0.5;
    const double bound = whole + (open ? 0.5 : 1.0);
    int n = run;
    if (stride > 0.0)
    {
      const double estimate = std::ceil((bound - start) / stride);
      if (estimate < static_cast<double>(run)) n = std::max(1, static_cast<int>(estimate));
      while (n > 1 && !(start + static_cast<double>(n - 1) * stride < bound))
        --n;
      while (n < run && start + static_cast<double>(n) * stride < bound)
        ++n;
    }
    phase = start + static_cast<double>(n) * stride;
    return n;
  }

#if defined(BRACKLE_WIDE_VECTORS)
  __attribute__((target("avx2"))) static void MixRunsWide(const double* inLeft,
                                                          const double* inRight, double* left,
                                                          double* right, const SettledRun* runs,
                                                          int nRuns, double dryWeight)
  {
    for (int r = 0; r < nRuns; ++r)
    {
      const int n = runs[r].length;
      MixRunWide(inLeft, inRight, left, right, n, dryWeight, runs[r].termLeft, runs[r].termRight);
      inLeft += n;
      inRight += n;
      left += n;
      right += n;
    }
  }
  // MixRun four samples at a time, the last one to three through a lane mask.
  __attribute__((target("avx2"), always_inline)) static inline void
  MixRunWide(const double* inLeft, const double* inRight, double* left, double* right, int n,
             double dryWeight, double termL, double termR)
  {
    const __m256d weight = _mm256_set1_pd(dryWeight);
    const __m256d addL = _mm256_set1_pd(termL);
    const __m256d addR = _mm256_set1_pd(termR);
    const __m256d lower = _mm256_set1_pd(-1.0);
    const __m256d upper = _mm256_set1_pd(1.0);
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
      const __m256d l = _mm256_add_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(inLeft + j)), addL);
      const __m256d r = _mm256_add_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(inRight + j)), addR);
      _mm256_storeu_pd(left + j, _mm256_min_pd(upper, _mm256_max_pd(lower, l)));
      _mm256_storeu_pd(right + j, _mm256_min_pd(upper, _mm256_max_pd(lower, r)));
    }
    if (j < n)
    {
      const long long rest = n - j;
      const __m256i mask =
          _mm256_cmpgt_epi64(_mm256_set1_epi64x(rest), _mm256_set_epi64x(3, 2, 1, 0));
      const __m256d l =
          _mm256_add_pd(_mm256_mul_pd(weight, _mm256_maskload_pd(inLeft + j, mask)), addL);
      const __m256d r =
          _mm256_add_pd(_mm256_mul_pd(weight, _mm256_maskload_pd(inRight + j, mask)), addR);
      _mm256_maskstore_pd(left + j, mask, _mm256_min_pd(upper, _mm256_max_pd(lower, l)));
      _mm256_maskstore_pd(right + j, mask, _mm256_min_pd(upper, _mm256_max_pd(lower, r)));
    }
  }
#endif

  static void MixRuns(const T* inLeft, const T* inRight, T* left, T* right, const SettledRun* runs,
                      int nRuns, double dryWeight)
  {
#if defined(BRACKLE_WIDE_VECTORS)
    if constexpr (std::is_same_v<T, double>)
      if (WideVectors::enabled)
        return MixRunsWide(inLeft, inRight, left, right, runs, nRuns, dryWeight);
#endif
    for (int r = 0; r < nRuns; ++r)
    {
      const int n = runs[r].length;
      MixRun(inLeft, inRight, left, right, n, dryWeight, runs[r].termLeft, runs[r].termRight);
      inLeft += n;
      inRight += n;
      left += n;
      right += n;
    }
  }

  // out = clamp(dryWeight * x + term) over n samples of each channel.
  static void MixRun(const T* inLeft, const T* inRight, T* left, T* right, int n, double dryWeight,
                     double termL, double termR)
  {
    int j = 0;
#if defined(__SSE2__)
    // Two samples at a time; maxpd(-1, x) and minpd(1, x) are exactly the clamp, NaN included.
    if constexpr (std::is_same_v<T, double>)
    {
      const __m128d weight = _mm_set1_pd(dryWeight);
      const __m128d addL = _mm_set1_pd(termL);
      const __m128d addR = _mm_set1_pd(termR);
      const __m128d lower = _mm_set1_pd(-1.0);
      const __m128d upper = _mm_set1_pd(1.0);
      for (; j + 2 <= n; j += 2)
      {
        const __m128d l = _mm_add_pd(_mm_mul_pd(weight, _mm_loadu_pd(inLeft + j)), addL);
        const __m128d r = _mm_add_pd(_mm_mul_pd(weight, _mm_loadu_pd(inRight + j)), addR);
        _mm_storeu_pd(left + j, _mm_min_pd(upper, _mm_max_pd(lower, l)));
        _mm_storeu_pd(right + j, _mm_min_pd(upper, _mm_max_pd(lower, r)));
      }
    }
#endif
    for (; j < n; ++j)
    {
      const double dryL = static_cast<double>(inLeft[j]);
      const double dryR = static_cast<double>(inRight[j]);
      left[j] = static_cast<T>(Clamp(dryWeight * dryL + termL));
      right[j] = static_cast<T>(Clamp(dryWeight * dryR + termR));
    }
  }

  // Writes 1 for each of the next n samples whose gate is open, 0 otherwise, and returns
  // the phase after them. Where the phase moves by an exact stride the state of each sample
  // follows from phase + k * stride, with no chain between samples.
  static double GateStates(double* gate, int n, double phase, double increment)
  {
    int j = 0;
    while (j < n)
    {
      double stride = 0.0;
      if (const int run = ExactStrideRun(phase, increment, n - j, stride); run > 0)
      {
        for (int k = 0; k < run; ++k)
        {
          // 0 <= p < 1 000 000: the int conversion truncates like std::trunc.
          const double p = phase + static_cast<double>(k) * stride;
          gate[j + k] = p - static_cast<double>(static_cast<int>(p)) < 0.5 ? 1.0 : 0.0;
        }
        phase = phase + static_cast<double>(run) * stride;
        j += run;
        continue;
      }
      gate[j] = Fraction(phase) < 0.5 ? 1.0 : 0.0;
      phase = AdvancePhase(phase, increment);
      ++j;
    }
    return phase;
  }
};
