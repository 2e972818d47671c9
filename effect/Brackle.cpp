#include "Brackle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(BRACKLE_WIDE_VECTORS)
#include <immintrin.h>
#endif

namespace
{
Config BrackleConfig()
{
  Config config;
  config.paramCount = kNumParams;
  config.presetCount = 1;
  config.channelIOStr = "2-2";
  config.pluginName = "BRACKLE";
  config.productName = "BRACKLE";
  config.vendorName = "ombrel";
  config.vendorVersion = 0x00010000;
  config.uniqueID = 0x42726B6C; // 'Brkl'
  config.vendorID = 0x4F6D6272; // 'Ombr'
  config.latency = 0;
  config.doesMidiIn = false;
  config.doesMidiOut = false;
  config.doesMPE = false;
  config.stateChunks = false;
  config.plugType = 0;
  config.hasUI = true;
  config.width = 1024;
  config.height = 627;
  config.minWidth = 341;
  config.maxWidth = 3072;
  config.minHeight = 209;
  config.maxHeight = 1881;
  config.hostResize = false;
  config.bundleID = "com.ombrel.vst3.Brackle";
  config.appGroupID = "group.com.ombrel.Brackle";
  return config;
}

struct ParamSetup
{
  EParams index;
  const char* name;
  double defaultValue;
  double step;
};

constexpr ParamSetup kParamSetups[kNumParams] = {
    {kResolution, "Resolution", 50.0, 0.01}, {kDownsample, "Downsample", 50.0, 0.01},
    {kGateRate, "Gate Rate", 0.0, 0.01},     {kMix, "Mix", 50.0, 0.01},
    {kVolume, "Volume", 100.0, 0.1},
};

constexpr int kScopeMask = Brackle::kScopeSize - 1;
static_assert(std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the ring, its index and the peak are shared with the UI thread without a lock");
constexpr int kScopeSize = Brackle::kScopeSize;

bool SameBits(double a, double b)
{
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The smoother never carries a subnormal: it would slow the loop down for nothing.
double FlushSubnormal(double x)
{
  constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ULL;
  return (std::bit_cast<std::uint64_t>(x) & kExponentBits) == 0 ? 0.0 : x;
}

// Routes the sources into the outputs frame by frame, so any of them may share a buffer
// (in place, mono in place, or each output in the other side's source). A missing source
// reads as silence.
void RouteSources(const double* sourceL, const double* sourceR, double* left, double* right, int n)
{
  if (sourceL == left && sourceR == right) return;
  for (int i = 0; i < n; ++i)
  {
    const double l = sourceL ? sourceL[i] : 0.0;
    const double r = sourceR ? sourceR[i] : 0.0;
    left[i] = l;
    right[i] = r;
  }
}

float PercentToFloat(const IParam& param)
{
  return static_cast<float>(param.Value()) / 100.0f;
}

// The tail every settled loop shares, one frame or one vector of frames at a time: scale
// the mixed samples by the gain, store them in the channels' sample type (narrowing rounds
// to nearest, as static_cast does), write the mono mix (l + r) / 2 of the scaled samples to
// the ring and take their magnitudes into the peak. A NaN sample leaves the peak as it is
// (maxpd(x, peak) keeps peak where x is NaN).
template <typename S>
inline __attribute__((always_inline)) void ScaleFrame(double mixL, double mixR, double gain,
                                                      S* left, S* right, std::atomic<float>* ring,
                                                      double& peak)
{
  const double l = mixL * gain;
  const double r = mixR * gain;
  *left = static_cast<S>(l);
  *right = static_cast<S>(r);
  ring->store(static_cast<float>((l + r) * 0.5), std::memory_order_relaxed);
  const double magnitudeL = std::fabs(l);
  const double magnitudeR = std::fabs(r);
  if (magnitudeL > peak) peak = magnitudeL;
  if (magnitudeR > peak) peak = magnitudeR;
}

#if defined(__SSE2__)
inline __m128d Load2(const double* p)
{
  return _mm_loadu_pd(p);
}
inline __m128d Load2(const float* p)
{
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline void Store2(double* p, __m128d x)
{
  _mm_storeu_pd(p, x);
}
inline void Store2(float* p, __m128d x)
{
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(x)));
}

template <typename S>
inline __attribute__((always_inline)) __m128d ScaleStore2(__m128d mixL, __m128d mixR, __m128d gain,
                                                          S* left, S* right,
                                                          std::atomic<float>* ring, __m128d peak)
{
  const __m128d l = _mm_mul_pd(mixL, gain);
  const __m128d r = _mm_mul_pd(mixR, gain);
  Store2(left, l);
  Store2(right, r);
  const __m128 m = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(l, r), _mm_set1_pd(0.5)));
  ring[0].store(_mm_cvtss_f32(m), std::memory_order_relaxed);
  ring[1].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)), std::memory_order_relaxed);
  const __m128d signBit = _mm_set1_pd(-0.0);
  peak = _mm_max_pd(_mm_andnot_pd(signBit, l), peak);
  return _mm_max_pd(_mm_andnot_pd(signBit, r), peak);
}
#endif

#if defined(BRACKLE_WIDE_VECTORS)
__attribute__((target("avx2"), always_inline)) inline __m256d Load4(const double* p)
{
  return _mm256_loadu_pd(p);
}
__attribute__((target("avx2"), always_inline)) inline __m256d Load4(const float* p)
{
  return _mm256_cvtps_pd(_mm_loadu_ps(p));
}
__attribute__((target("avx2"), always_inline)) inline void Store4(double* p, __m256d x)
{
  _mm256_storeu_pd(p, x);
}
__attribute__((target("avx2"), always_inline)) inline void Store4(float* p, __m256d x)
{
  _mm_storeu_ps(p, _mm256_cvtpd_ps(x));
}

template <typename S>
__attribute__((target("avx2"), always_inline)) inline __m256d
ScaleStore4(__m256d mixL, __m256d mixR, __m256d gain, S* left, S* right, std::atomic<float>* ring,
            __m256d peak)
{
  const __m256d l = _mm256_mul_pd(mixL, gain);
  const __m256d r = _mm256_mul_pd(mixR, gain);
  Store4(left, l);
  Store4(right, r);
  const __m128 m = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_add_pd(l, r), _mm256_set1_pd(0.5)));
  ring[0].store(_mm_cvtss_f32(m), std::memory_order_relaxed);
  ring[1].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)), std::memory_order_relaxed);
  ring[2].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 2)), std::memory_order_relaxed);
  ring[3].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 3)), std::memory_order_relaxed);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  peak = _mm256_max_pd(_mm256_andnot_pd(signBit, l), peak);
  return _mm256_max_pd(_mm256_andnot_pd(signBit, r), peak);
}

// ScaleSettled four frames at a time; the rest of the stretch is left to the caller.
__attribute__((target("avx2"))) int ScaleSettledWide(double* left, double* right,
                                                     std::atomic<float>* ring, int n, double gain,
                                                     double& peak)
{
  const __m256d g = _mm256_set1_pd(gain);
  __m256d peaks = _mm256_setzero_pd();
  int i = 0;
  for (; i + 4 <= n; i += 4)
    peaks = ScaleStore4(_mm256_loadu_pd(left + i), _mm256_loadu_pd(right + i), g, left + i,
                        right + i, ring + i, peaks);
  double lanes[4];
  _mm256_storeu_pd(lanes, peaks);
  for (const double lane : lanes)
    if (lane > peak) peak = lane;
  return i;
}
#endif

// Scales a stretch of samples by a constant gain, writes the mono mix of each frame to the
// ring slots from ring on and returns the largest absolute scaled sample (NaN samples are
// passed over).
double ScaleSettled(double* left, double* right, std::atomic<float>* ring, int n, double gain)
{
  double peak = 0.0;
  int i = 0;
#if defined(BRACKLE_WIDE_VECTORS)
  if (WideVectors::enabled) i = ScaleSettledWide(left, right, ring, n, gain, peak);
#endif
#if defined(__SSE2__)
  const __m128d g = _mm_set1_pd(gain);
  __m128d peaks = _mm_setzero_pd();
  for (; i + 2 <= n; i += 2)
    peaks = ScaleStore2(_mm_loadu_pd(left + i), _mm_loadu_pd(right + i), g, left + i, right + i,
                        ring + i, peaks);
  double lanes[2];
  _mm_storeu_pd(lanes, peaks);
  for (const double lane : lanes)
    if (lane > peak) peak = lane;
#endif
  for (; i < n; ++i)
    ScaleFrame(left[i], right[i], gain, left + i, right + i, ring + i, peak);
  return peak;
}

using SettledRun = ZarnProcessor<double>::SettledRun;

double ClampUnit(double x)
{
  x = -1.0 > x ? -1.0 : x;
  return 1.0 < x ? 1.0 : x;
}

// One frame of MixScale, written out plainly; the vector loops give the same bits.
template <typename S>
inline void MixScaleFrame(const S* inL, const S* inR, S* left, S* right, std::atomic<float>* ring,
                          int i, double dryWeight, double termL, double termR, double gain,
                          double& peak)
{
  const double dryL = static_cast<double>(inL[i]);
  const double dryR = static_cast<double>(inR[i]);
  ScaleFrame(ClampUnit(dryWeight * dryL + termL), ClampUnit(dryWeight * dryR + termR), gain,
             left + i, right + i, ring + i, peak);
}

// Walks the batch of stretches, cutting each where the ring ends, and hands every piece to
// mixScale(offset, length, ringSlot, termL, termR). Returns the ring position after them.
template <typename MixScale>
inline __attribute__((always_inline)) int ForEachPiece(const SettledRun* runs, int nRuns, int pos,
                                                       MixScale&& mixScale)
{
  int offset = 0;
  for (int r = 0; r < nRuns; ++r)
  {
    int n = runs[r].length;
    while (n > 0)
    {
      const int m = std::min(n, kScopeSize - pos);
      mixScale(offset, m, pos, runs[r].termLeft, runs[r].termRight);
      pos = (pos + m) & kScopeMask;
      offset += m;
      n -= m;
    }
  }
  return pos;
}

#if defined(BRACKLE_WIDE_VECTORS)
// SettledGainStage::Mix four frames at a time, the last one to three frames of a piece one
// at a time.
template <typename S>
__attribute__((target("avx2"))) int
MixScaleWide(const S* inL, const S* inR, S* left, S* right, std::atomic<float>* ring, int pos,
             const SettledRun* runs, int nRuns, double dryWeight, double gain, double (&peaks)[4])
{
  const __m256d weight = _mm256_set1_pd(dryWeight);
  const __m256d lower = _mm256_set1_pd(-1.0);
  const __m256d upper = _mm256_set1_pd(1.0);
  const __m256d g = _mm256_set1_pd(gain);
  __m256d peak = _mm256_loadu_pd(peaks);
  double tailPeak = peaks[0];
  // The ring is cut where it ends, as in ForEachPiece (a lambda would not take the target).
  int offset = 0;
  for (int run = 0; run < nRuns; ++run)
  {
    const double termL = runs[run].termLeft;
    const double termR = runs[run].termRight;
    int remaining = runs[run].length;
    while (remaining > 0)
    {
      const int n = std::min(remaining, kScopeSize - pos);
      const S* pieceInL = inL + offset;
      const S* pieceInR = inR + offset;
      S* pieceL = left + offset;
      S* pieceR = right + offset;
      std::atomic<float>* pieceRing = ring + pos;
      const __m256d addL = _mm256_set1_pd(termL);
      const __m256d addR = _mm256_set1_pd(termR);
      int i = 0;
      for (; i + 4 <= n; i += 4)
      {
        const __m256d mixL = _mm256_add_pd(_mm256_mul_pd(weight, Load4(pieceInL + i)), addL);
        const __m256d mixR = _mm256_add_pd(_mm256_mul_pd(weight, Load4(pieceInR + i)), addR);
        peak = ScaleStore4(_mm256_min_pd(upper, _mm256_max_pd(lower, mixL)),
                           _mm256_min_pd(upper, _mm256_max_pd(lower, mixR)), g, pieceL + i,
                           pieceR + i, pieceRing + i, peak);
      }
      for (; i < n; ++i)
        MixScaleFrame(pieceInL, pieceInR, pieceL, pieceR, pieceRing, i, dryWeight, termL, termR,
                      gain, tailPeak);
      pos = (pos + n) & kScopeMask;
      offset += n;
      remaining -= n;
    }
  }
  _mm256_storeu_pd(peaks, peak);
  if (tailPeak > peaks[0]) peaks[0] = tailPeak;
  return pos;
}
#endif

// The settled gain after the crusher's MixHeld, four frames at a time, with the operations
// of ScaleFrame: scaled samples stored in the channels' type, their mono mix narrowed into
// the ring from slot `pos` on (wrapping at its end), their magnitudes into the peak lanes.
template <typename S, bool kWraps> struct GainTail
{
  S* left;
  S* right;
  std::atomic<float>* ring;
  int pos; // ring slot of the first frame; without kWraps no frame passes the ring's end
  lanes::F64x4 gain;
  lanes::F64x4 peak;

  BRACKLE_ALWAYS_INLINE void Put(int offset, lanes::F64x4 mixL, lanes::F64x4 mixR, int n)
  {
    lanes::F64x4 l = mixL * gain;
    lanes::F64x4 r = mixR * gain;
    const lanes::F32x4 mono = __builtin_convertvector((l + r) * lanes::Splat(0.5), lanes::F32x4);
    if (n == 4 && !kWraps)
    {
      lanes::Store(left + offset, l);
      lanes::Store(right + offset, r);
      std::atomic<float>* slots = ring + pos + offset;
      slots[0].store(mono[0], std::memory_order_relaxed);
      slots[1].store(mono[1], std::memory_order_relaxed);
      slots[2].store(mono[2], std::memory_order_relaxed);
      slots[3].store(mono[3], std::memory_order_relaxed);
    }
    else
    {
      for (int j = 0; j < n; ++j)
      {
        left[offset + j] = static_cast<S>(l[j]);
        right[offset + j] = static_cast<S>(r[j]);
        ring[(pos + offset + j) & kScopeMask].store(mono[j], std::memory_order_relaxed);
      }
      // The padding lanes stay out of the peak.
      const lanes::I64x4 valid = lanes::I64x4{0, 1, 2, 3} < n;
      l = valid ? l : lanes::Splat(0.0);
      r = valid ? r : lanes::Splat(0.0);
    }
    peak = lanes::RaisePeak(lanes::RaisePeak(peak, l), r);
  }
};

// The crusher's settled stretches and the settled gain in one pass: each sample is mixed
// and clamped as the crusher does it, then scaled, written to the ring and taken into the
// peak as ScaleSettled does it, so the bits are those of the two passes one after the other.
// The channels may hold the host's single-precision samples: the output is then the double
// result narrowed, and the ring and peak are those of the double result.
class SettledGainStage
{
public:
  SettledGainStage(double gain, std::atomic<float>* ring, int pos)
      : mGain(gain), mRing(ring), mPos(pos)
  {
  }

  template <typename S>
  void Mix(const S* inL, const S* inR, S* left, S* right, const SettledRun* runs, int nRuns,
           double dryWeight)
  {
#if defined(BRACKLE_WIDE_VECTORS)
    if (WideVectors::enabled)
    {
      mPos =
          MixScaleWide(inL, inR, left, right, mRing, mPos, runs, nRuns, dryWeight, mGain, mPeaks);
      return;
    }
#endif
    mPos = ForEachPiece(runs, nRuns, mPos,
                        [&](int offset, int n, int slot, double termL, double termR)
                        {
                          MixScaleNarrow(inL + offset, inR + offset, left + offset, right + offset,
                                         mRing + slot, n, dryWeight, termL, termR);
                        });
  }

  template <typename S>
  void MixHeld(const S* inL, const S* inR, S* left, S* right, int n,
               const ZarnProcessor<double>::HeldSegment& segment)
  {
    const lanes::F64x4 gain = lanes::Splat(mGain);
    const lanes::F64x4 peak = lanes::Load(mPeaks);
    if (mPos + n <= kScopeSize)
      lanes::Store(mPeaks, ZarnProcessor<double>::MixHeld(
                               inL, inR, n, segment,
                               GainTail<S, false>{left, right, mRing, mPos, gain, peak})
                               .peak);
    else
      lanes::Store(
          mPeaks, ZarnProcessor<double>::MixHeld(
                      inL, inR, n, segment, GainTail<S, true>{left, right, mRing, mPos, gain, peak})
                      .peak);
    mPos = (mPos + n) & kScopeMask;
  }

  int Pos() const
  {
    return mPos;
  }
  double Peak() const
  {
    double peak = 0.0;
    for (const double lane : mPeaks)
      if (lane > peak) peak = lane;
    return peak;
  }

private:
  template <typename S>
  void MixScaleNarrow(const S* inL, const S* inR, S* left, S* right, std::atomic<float>* ring,
                      int n, double dryWeight, double termL, double termR)
  {
    int i = 0;
#if defined(__SSE2__)
    const __m128d weight = _mm_set1_pd(dryWeight);
    const __m128d addL = _mm_set1_pd(termL);
    const __m128d addR = _mm_set1_pd(termR);
    const __m128d lower = _mm_set1_pd(-1.0);
    const __m128d upper = _mm_set1_pd(1.0);
    const __m128d g = _mm_set1_pd(mGain);
    __m128d peak = _mm_loadu_pd(mPeaks);
    for (; i + 2 <= n; i += 2)
    {
      const __m128d mixL = _mm_add_pd(_mm_mul_pd(weight, Load2(inL + i)), addL);
      const __m128d mixR = _mm_add_pd(_mm_mul_pd(weight, Load2(inR + i)), addR);
      peak = ScaleStore2(_mm_min_pd(upper, _mm_max_pd(lower, mixL)),
                         _mm_min_pd(upper, _mm_max_pd(lower, mixR)), g, left + i, right + i,
                         ring + i, peak);
    }
    _mm_storeu_pd(mPeaks, peak);
#endif
    for (; i < n; ++i)
      MixScaleFrame(inL, inR, left, right, ring, i, dryWeight, termL, termR, mGain, mPeaks[0]);
  }

  double mGain;
  std::atomic<float>* mRing;
  int mPos;
  double mPeaks[4] = {};
};
} // namespace

Brackle::Brackle(const InstanceInfo& info) : BracklePluginBase(info, BrackleConfig())
{
  for (const ParamSetup& setup : kParamSetups)
    GetParam(setup.index)
        ->InitDouble(setup.name, setup.defaultValue, 0.0, 100.0, setup.step, "%", 0, "",
                     ShapeLinear{}, kUnitCustom);
  InitEditorLink();
  MakeDefaultPreset("Default", 1);
}

void Brackle::OnReset()
{
  const double sampleRate = GetSampleRate();
  mCyclePeak = 0.0f;
  mCrusher.holdCounter = 0;
  mCrusher.heldLeft = 0.0;
  mCrusher.heldRight = 0.0;
  mCrusher.gatePhase = 0.0;
  // A rate that is not a positive number would turn the gain smoother unstable; the
  // previous rate and coefficients stay instead.
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return;
  mCrusher.sampleRate = sampleRate;
  const double a = std::exp(-2.0 * std::numbers::pi / (sampleRate * 0.02));
  mGainSmoothA = a;
  mGainSmoothB = 1.0 - a;
}

bool Brackle::OnKeyDown(const IKeyPress&)
{
  return false;
}

bool Brackle::OnKeyUp(const IKeyPress&)
{
  return false;
}

template <typename S>
void Brackle::ProcessSettledBlock(const S* sourceL, const S* sourceR, S* left, S* right,
                                  int nFrames)
{
  SettledGainStage stage(mGain, mScopeBuffer, mScopeWritePos.load(std::memory_order_relaxed));
  mCrusher.processSettled(sourceL, sourceR, left, right, nFrames, stage);
  mScopeWritePos.store(stage.Pos(), std::memory_order_relaxed);
  MergePeak(stage.Peak());
}

// The settled crusher with the settled gain straight on the host's floats. Everything else
// (a gliding crusher or gain, a missing channel, crossed buffers) is left to the double path,
// before anything has been touched.
bool Brackle::ProcessBlockFloat(float** inputs, float** outputs, int nFrames)
{
  if (nFrames <= 0 || !inputs || !outputs || !outputs[0] || !outputs[1]) return false;
  float* left = outputs[0];
  float* right = outputs[1];
  const float* sourceL = inputs[0];
  const float* sourceR = IsChannelConnected(kInput, 1) ? inputs[1] : sourceL;
  if (!sourceR) sourceR = sourceL;
  if (!sourceL || (sourceL == right && sourceR == left)) return false;
  SetCrusherTargets();
  if (!mCrusher.settled() || !GainSettled(GetParam(kVolume)->Value() / 100.0)) return false;
  ProcessSettledBlock(sourceL, sourceR, left, right, nFrames);
  return true;
}

void Brackle::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  if (!outputs || !outputs[0] || !outputs[1]) return;
  double* left = outputs[0];
  double* right = outputs[1];

  const double* sourceL = inputs ? inputs[0] : nullptr;
  const double* sourceR = inputs && IsChannelConnected(kInput, 1) ? inputs[1] : sourceL;
  if (!sourceR) sourceR = sourceL;
  SetCrusherTargets();
  const double volume = GetParam(kVolume)->Value() / 100.0;

  // A settled crusher reads the sources directly, unless the outputs are the sources crossed.
  const bool crossed = sourceL == right && sourceR == left;
  if (nFrames > 0 && sourceL && !crossed && mCrusher.settled())
  {
    if (GainSettled(volume))
    {
      ProcessSettledBlock(sourceL, sourceR, left, right, nFrames);
      return;
    }
    mCrusher.process(sourceL, sourceR, left, right, nFrames);
  }
  else
  {
    RouteSources(sourceL, sourceR, left, right, nFrames);
    mCrusher.process(left, right, nFrames);
  }
  ApplyGain(left, right, nFrames, volume);
}

bool Brackle::GainSettled(double volume) const
{
  return SameBits(FlushSubnormal(mGainSmoothB * volume + mGainSmoothA * mGain), mGain);
}

void Brackle::MergePeak(double peak)
{
  // Narrowing is monotonic, so narrowing the block maximum equals the maximum of the
  // narrowed samples.
  const float blockPeak = static_cast<float>(peak);
  if (blockPeak > mCyclePeak) mCyclePeak = blockPeak;
  float seen = mPeak.load();
  while (blockPeak > seen && !mPeak.compare_exchange_weak(seen, blockPeak))
  {
  }
}

float Brackle::TakeCycleDisplayPeak()
{
  const float peak = mCyclePeak;
  mCyclePeak = 0.0f;
  return peak;
}

void Brackle::SetCrusherTargets()
{
  mCrusher.targetBits = PercentToFloat(*GetParam(kResolution)) * 15.0f + 1.0f;
  mCrusher.targetDownsample = PercentToFloat(*GetParam(kDownsample)) * 39.0f + 1.0f;
  mCrusher.targetGateRate = PercentToFloat(*GetParam(kGateRate)) * 20.0f;
  mCrusher.targetMix = PercentToFloat(*GetParam(kMix));
}

void Brackle::ApplyGain(double* left, double* right, int nFrames, double volume)
{
  const double a = mGainSmoothA;
  const double drive = mGainSmoothB * volume;
  double gain = mGain;
  int pos = mScopeWritePos.load(std::memory_order_relaxed);
  double peak = 0.0;

  // Gliding: one smoother step per sample until the step leaves the gain unchanged.
  int i = 0;
  for (; i < nFrames; ++i)
  {
    const double next = FlushSubnormal(drive + a * gain);
    if (SameBits(next, gain)) break;
    gain = next;
    const double l = left[i] * gain;
    const double r = right[i] * gain;
    left[i] = l;
    right[i] = r;
    mScopeBuffer[pos].store(static_cast<float>((l + r) * 0.5), std::memory_order_relaxed);
    pos = (pos + 1) & kScopeMask;
    const double magnitudeL = std::fabs(l);
    const double magnitudeR = std::fabs(r);
    if (magnitudeL > peak) peak = magnitudeL;
    if (magnitudeR > peak) peak = magnitudeR;
  }
  // Settled: the gain is constant for the rest of the block, which is scaled in stretches
  // that end at the ring's end.
  while (i < nFrames)
  {
    const int n = std::min(nFrames - i, kScopeSize - pos);
    const double stretchPeak = ScaleSettled(left + i, right + i, mScopeBuffer + pos, n, gain);
    if (stretchPeak > peak) peak = stretchPeak;
    pos = (pos + n) & kScopeMask;
    i += n;
  }

  mGain = gain;
  mScopeWritePos.store(pos, std::memory_order_relaxed);
  MergePeak(peak);
}
