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

// A missing source reads as silence. The same buffer as source and destination is fine.
void CopyOrSilence(const double* source, double* destination, int n)
{
  if (!source)
    for (int i = 0; i < n; ++i)
      destination[i] = 0.0;
  else if (source != destination)
    for (int i = 0; i < n; ++i)
      destination[i] = source[i];
}

float PercentToFloat(const IParam& param)
{
  return static_cast<float>(param.Value()) / 100.0f;
}

#if defined(BRACKLE_WIDE_VECTORS)
// ScaleSettled four frames at a time; the rest of the stretch is left to the caller.
__attribute__((target("avx2"))) int ScaleSettledWide(double* left, double* right,
                                                     std::atomic<float>* ring, int n, double gain,
                                                     double& peak)
{
  const __m256d g = _mm256_set1_pd(gain);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  __m256d peaks = _mm256_setzero_pd();
  int i = 0;
  for (; i + 4 <= n; i += 4)
  {
    const __m256d l = _mm256_mul_pd(_mm256_loadu_pd(left + i), g);
    const __m256d r = _mm256_mul_pd(_mm256_loadu_pd(right + i), g);
    _mm256_storeu_pd(left + i, l);
    _mm256_storeu_pd(right + i, r);
    const __m128 m = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_add_pd(l, r), half));
    ring[i].store(_mm_cvtss_f32(m), std::memory_order_relaxed);
    ring[i + 1].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)), std::memory_order_relaxed);
    ring[i + 2].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 2)), std::memory_order_relaxed);
    ring[i + 3].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 3)), std::memory_order_relaxed);
    // maxpd(x, peaks) keeps peaks where x is NaN.
    peaks = _mm256_max_pd(_mm256_andnot_pd(signBit, l), peaks);
    peaks = _mm256_max_pd(_mm256_andnot_pd(signBit, r), peaks);
  }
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
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  __m128d peaks = _mm_setzero_pd();
  for (; i + 2 <= n; i += 2)
  {
    const __m128d l = _mm_mul_pd(_mm_loadu_pd(left + i), g);
    const __m128d r = _mm_mul_pd(_mm_loadu_pd(right + i), g);
    _mm_storeu_pd(left + i, l);
    _mm_storeu_pd(right + i, r);
    const __m128 m = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(l, r), half));
    ring[i].store(_mm_cvtss_f32(m), std::memory_order_relaxed);
    ring[i + 1].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)), std::memory_order_relaxed);
    // maxpd(x, peaks) keeps peaks where x is NaN.
    peaks = _mm_max_pd(_mm_and_pd(l, magnitudeMask), peaks);
    peaks = _mm_max_pd(_mm_and_pd(r, magnitudeMask), peaks);
  }
  double lanes[2];
  _mm_storeu_pd(lanes, peaks);
  for (const double lane : lanes)
    if (lane > peak) peak = lane;
#endif
  for (; i < n; ++i)
  {
    const double l = left[i] * gain;
    const double r = right[i] * gain;
    left[i] = l;
    right[i] = r;
    ring[i].store(static_cast<float>((l + r) * 0.5), std::memory_order_relaxed);
    const double magnitudeL = std::fabs(l);
    const double magnitudeR = std::fabs(r);
    if (magnitudeL > peak) peak = magnitudeL;
    if (magnitudeR > peak) peak = magnitudeR;
  }
  return peak;
}

using SettledRun = ZarnProcessor<double>::SettledRun;

double ClampUnit(double x)
{
  x = -1.0 > x ? -1.0 : x;
  return 1.0 < x ? 1.0 : x;
}

// One frame of MixScale, written out plainly; the vector loops give the same bits.
inline void MixScaleFrame(const double* inL, const double* inR, double* left, double* right,
                          std::atomic<float>* ring, int i, double dryWeight, double termL,
                          double termR, double gain, double& peak)
{
  const double dryL = inL[i];
  const double dryR = inR[i];
  const double l = ClampUnit(dryWeight * dryL + termL) * gain;
  const double r = ClampUnit(dryWeight * dryR + termR) * gain;
  left[i] = l;
  right[i] = r;
  ring[i].store(static_cast<float>((l + r) * 0.5), std::memory_order_relaxed);
  const double magnitudeL = std::fabs(l);
  const double magnitudeR = std::fabs(r);
  if (magnitudeL > peak) peak = magnitudeL;
  if (magnitudeR > peak) peak = magnitudeR;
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
__attribute__((target("avx2"))) int MixScaleWide(const double* inL, const double* inR, double* left,
                                                 double* right, std::atomic<float>* ring, int pos,
                                                 const SettledRun* runs, int nRuns,
                                                 double dryWeight, double gain, double (&peaks)[4])
{
  const __m256d weight = _mm256_set1_pd(dryWeight);
  const __m256d lower = _mm256_set1_pd(-1.0);
  const __m256d upper = _mm256_set1_pd(1.0);
  const __m256d g = _mm256_set1_pd(gain);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d signBit = _mm256_set1_pd(-0.0);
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
      const int slot = pos;
      const double* pieceInL = inL + offset;
      const double* pieceInR = inR + offset;
      double* pieceL = left + offset;
      double* pieceR = right + offset;
      std::atomic<float>* pieceRing = ring + slot;
      const __m256d addL = _mm256_set1_pd(termL);
      const __m256d addR = _mm256_set1_pd(termR);
      int i = 0;
      for (; i + 4 <= n; i += 4)
      {
        const __m256d mixL =
            _mm256_add_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(pieceInL + i)), addL);
        const __m256d mixR =
            _mm256_add_pd(_mm256_mul_pd(weight, _mm256_loadu_pd(pieceInR + i)), addR);
        const __m256d l = _mm256_mul_pd(_mm256_min_pd(upper, _mm256_max_pd(lower, mixL)), g);
        const __m256d r = _mm256_mul_pd(_mm256_min_pd(upper, _mm256_max_pd(lower, mixR)), g);
        _mm256_storeu_pd(pieceL + i, l);
        _mm256_storeu_pd(pieceR + i, r);
        const __m128 m = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_add_pd(l, r), half));
        pieceRing[i].store(_mm_cvtss_f32(m), std::memory_order_relaxed);
        pieceRing[i + 1].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)), std::memory_order_relaxed);
        pieceRing[i + 2].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 2)), std::memory_order_relaxed);
        pieceRing[i + 3].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 3)), std::memory_order_relaxed);
        // maxpd(x, peak) keeps peak where x is NaN.
        peak = _mm256_max_pd(_mm256_andnot_pd(signBit, l), peak);
        peak = _mm256_max_pd(_mm256_andnot_pd(signBit, r), peak);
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

// The crusher's settled stretches and the settled gain in one pass: each sample is mixed
// and clamped as the crusher does it, then scaled, written to the ring and taken into the
// peak as ScaleSettled does it, so the bits are those of the two passes one after the other.
class SettledGainStage
{
public:
  SettledGainStage(double gain, std::atomic<float>* ring, int pos)
      : mGain(gain), mRing(ring), mPos(pos)
  {
  }

  void Mix(const double* inL, const double* inR, double* left, double* right,
           const SettledRun* runs, int nRuns, double dryWeight)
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
  void MixScaleNarrow(const double* inL, const double* inR, double* left, double* right,
                      std::atomic<float>* ring, int n, double dryWeight, double termL, double termR)
  {
    int i = 0;
#if defined(__SSE2__)
    const __m128d weight = _mm_set1_pd(dryWeight);
    const __m128d addL = _mm_set1_pd(termL);
    const __m128d addR = _mm_set1_pd(termR);
    const __m128d lower = _mm_set1_pd(-1.0);
    const __m128d upper = _mm_set1_pd(1.0);
    const __m128d g = _mm_set1_pd(mGain);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    __m128d peak = _mm_loadu_pd(mPeaks);
    for (; i + 2 <= n; i += 2)
    {
      const __m128d mixL = _mm_add_pd(_mm_mul_pd(weight, _mm_loadu_pd(inL + i)), addL);
      const __m128d mixR = _mm_add_pd(_mm_mul_pd(weight, _mm_loadu_pd(inR + i)), addR);
      const __m128d l = _mm_mul_pd(_mm_min_pd(upper, _mm_max_pd(lower, mixL)), g);
      const __m128d r = _mm_mul_pd(_mm_min_pd(upper, _mm_max_pd(lower, mixR)), g);
      _mm_storeu_pd(left + i, l);
      _mm_storeu_pd(right + i, r);
      const __m128 m = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(l, r), half));
      ring[i].store(_mm_cvtss_f32(m), std::memory_order_relaxed);
      ring[i + 1].store(_mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)), std::memory_order_relaxed);
      peak = _mm_max_pd(_mm_and_pd(l, magnitudeMask), peak);
      peak = _mm_max_pd(_mm_and_pd(r, magnitudeMask), peak);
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
      SettledGainStage stage(mGain, mScopeBuffer, mScopeWritePos.load(std::memory_order_relaxed));
      mCrusher.processSettled(sourceL, sourceR, left, right, nFrames, stage);
      mScopeWritePos.store(stage.Pos(), std::memory_order_relaxed);
      MergePeak(stage.Peak());
      return;
    }
    mCrusher.process(sourceL, sourceR, left, right, nFrames);
  }
  else
  {
    CopyOrSilence(sourceL, left, nFrames);
    CopyOrSilence(sourceR, right, nFrames);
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
  float seen = mPeak.load();
  while (blockPeak > seen && !mPeak.compare_exchange_weak(seen, blockPeak))
  {
  }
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
