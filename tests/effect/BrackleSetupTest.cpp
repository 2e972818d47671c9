// What the constructor and OnReset set up: identity, parameters, preset, and the reset of
// the running state.
#include "BrackleRig.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace
{
TEST(BrackleSetup, IdentityAndEditorSize)
{
  Brackle plug{InstanceInfo{}};
  EXPECT_STREQ(plug.GetPluginName(), "BRACKLE");
  EXPECT_STREQ(plug.GetProductName(), "BRACKLE");
  EXPECT_STREQ(plug.GetVendorName(), "ombrel");
  EXPECT_EQ(plug.GetPluginVersion(false), 0x00010000);
  EXPECT_EQ(plug.GetUniqueID(), 0x42726B6C);
  EXPECT_EQ(plug.GetVendorID(), 0x4F6D6272);
  EXPECT_STREQ(plug.GetBundleID(), "com.ombrel.vst3.Brackle");
  EXPECT_STREQ(plug.GetAppGroupID(), "group.com.ombrel.Brackle");
  EXPECT_TRUE(plug.HasUI());
  EXPECT_FALSE(plug.GetHostResize());
  EXPECT_FALSE(plug.DoesStateChunks());
  EXPECT_FALSE(plug.DoesMIDIIn());
  EXPECT_EQ(plug.GetLatency(), 0);
  EXPECT_EQ(plug.GetPlugType(), 0);
  EXPECT_EQ(plug.MaxNChannels(kInput), 2);
  EXPECT_EQ(plug.MaxNChannels(kOutput), 2);
  EXPECT_EQ(plug.GetEditorWidth(), 1024);
  EXPECT_EQ(plug.GetEditorHeight(), 627);
  // The limits are a third and three times the editor size: 1024 / 3 gives 341 after truncation,
  // 627 / 3 gives 209, and the upper ends are 3072 and 1881.
  EXPECT_EQ(plug.GetMinWidth(), 341);
  EXPECT_EQ(plug.GetMaxWidth(), 3072);
  EXPECT_EQ(plug.GetMinHeight(), 209);
  EXPECT_EQ(plug.GetMaxHeight(), 1881);
  EXPECT_FALSE(plug.OnKeyDown(IKeyPress{}));
  EXPECT_FALSE(plug.OnKeyUp(IKeyPress{}));
}

TEST(BrackleSetup, FiveLinearPercentParametersAndTheDefaultPreset)
{
  struct Expected
  {
    int index;
    const char* name;
    double defaultValue;
    double step;
    int precision;
  };
  const Expected table[] = {
      {kResolution, "Resolution", 50, 0.01, 2}, {kDownsample, "Downsample", 50, 0.01, 2},
      {kGateRate, "Gate Rate", 0, 0.01, 2},     {kMix, "Mix", 50, 0.01, 2},
      {kVolume, "Volume", 100, 0.1, 1},
  };
  Brackle plug{InstanceInfo{}};
  // Fatal on failure, because the loop below dereferences a parameter for each index in the table.
  ASSERT_EQ(plug.NParams(), kNumParams);
  for (const Expected& e : table)
  {
    SCOPED_TRACE(e.name);
    const IParam& p = *plug.GetParam(e.index);
    EXPECT_STREQ(p.GetName(), e.name);
    EXPECT_EQ(p.Value(), e.defaultValue);
    EXPECT_EQ(p.GetDefault(), e.defaultValue);
    EXPECT_EQ(p.GetMin(), 0.0);
    EXPECT_EQ(p.GetMax(), 100.0);
    EXPECT_EQ(p.GetStep(), e.step);
    EXPECT_EQ(p.GetDisplayPrecision(), e.precision);
    EXPECT_STREQ(p.GetLabel(), "%");
    EXPECT_STREQ(p.GetGroup(), "");
    EXPECT_EQ(p.GetFlags(), 0);
    EXPECT_EQ(p.Type(), kTypeDouble);
    EXPECT_EQ(static_cast<int>(p.Unit()), 21);
    EXPECT_EQ(p.GetShapeID(), 0);
  }

  ASSERT_EQ(plug.NPresets(), 1);
  EXPECT_STREQ(plug.GetPresetName(0), "Default");
  const IPreset* preset = plug.GetPreset(0);
  ASSERT_NE(preset, nullptr);
  IByteChunk current;
  // The state of an untouched instance must equal the preset byte for byte, so the preset stores
  // the same values the constructor sets. The sizes are compared first to keep memcmp within both
  // chunks.
  plug.SerializeState(current);
  ASSERT_EQ(preset->mChunk.Size(), current.Size());
  EXPECT_EQ(std::memcmp(preset->mChunk.GetData(), current.GetData(),
                        static_cast<std::size_t>(current.Size())),
            0);
}

// A host (or a damaged state) may hand any double; NaN becomes the default, infinities the
// range ends, and the sound stays finite and within full scale.
TEST(BrackleSetup, NonFiniteParameterValuesNeverReachTheSound)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const StereoSignal input = StereoSignal::Noise(3000, 11);
  for (int p = 0; p < kNumParams; ++p)
    for (double value : {nan, -nan, inf, -inf})
    {
      SCOPED_TRACE(::testing::Message() << "param " << p << " value " << value);
      // A new rig for each value, so that nothing left by one value can hide or cause a failure of
      // the next.
      BrackleRig rig;
      // The gate is off by default; a rate of 60 brings it into play. It is set before the value
      // under test, which replaces it when p is the gate rate itself.
      rig.Set(kGateRate, 60);
      rig.Set(p, value);
      const double stored = rig.plug.GetParam(p)->Value();
      // NaN has to be sorted out first: NaN > 0 is false, so the other branch would expect 0 for
      // it.
      if (std::isnan(value))
        EXPECT_EQ(stored, rig.plug.GetParam(p)->GetDefault());
      else
        EXPECT_EQ(stored, value > 0 ? 100.0 : 0.0);
      const StereoSignal& out = rig.Process(input);
      for (int i = 0; i < out.Frames(); ++i)
      {
        // Written as a positive comparison so that NaN fails too, since every ordered comparison
        // with NaN is false.
        ASSERT_TRUE(std::fabs(out.left[static_cast<std::size_t>(i)]) <= 1.0) << "sample " << i;
        ASSERT_TRUE(std::fabs(out.right[static_cast<std::size_t>(i)]) <= 1.0) << "sample " << i;
      }
      // The gain is computed from its own previous value, so a single NaN would stay in it for all
      // later blocks.
      EXPECT_TRUE(std::isfinite(rig.plug.SmoothedGain()));
      EXPECT_TRUE(std::isfinite(rig.plug.PeakLevel()));
    }
}

// A copy by value of the running state, so that it keeps the old values while the effect goes on.
// Taken before and after a reset, two of them show what changed.
struct StateSnapshot
{
  ZarnProcessor<double> crusher;
  double gain;
  std::vector<float> scope;
  int writePos;
  float peak;

  explicit StateSnapshot(const Brackle& plug)
      : crusher(plug.Crusher()), gain(plug.SmoothedGain()), writePos(plug.ScopeWritePos()),
        peak(plug.PeakLevel())
  {
    for (int k = 0; k < Brackle::kScopeSize; ++k)
      scope.push_back(plug.ScopeSample(k));
  }
};

// Reset clears the crusher's running state and retunes the gain smoother to the new rate;
// the glides, the gain, the ring and the peak carry on. A rate that is not a positive
// number keeps the previous rate and coefficients.
TEST(BrackleSetup, ResetClearsRunningStateAndRetunesTheGainSmoother)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Four usable rates, then four that must be refused: zero, negative, NaN and infinity.
  for (double rate : {44100.0, 48000.0, 96000.0, 8000.0, 0.0, -48000.0, nan, inf})
  {
    SCOPED_TRACE(::testing::Message() << "rate " << rate);
    // The starting rate is also the one expected to remain when the new rate is refused.
    BrackleRig rig(44100.0);
    rig.Set(kGateRate, 40);
    rig.Set(kVolume, 70);
    rig.Set(kResolution, 20);
    rig.Process(StereoSignal::Noise(1237, 3, 0.9));
    const StateSnapshot before(rig.plug);
    // The two checks keep the test meaningful: had the counter or the phase been zero already, the
    // zeros after the reset would prove nothing.
    ASSERT_NE(before.crusher.holdCounter, 0);
    ASSERT_NE(before.crusher.gatePhase, 0.0);

    rig.plug.Reset(rate, 512);
    const StateSnapshot after(rig.plug);
    // NaN fails the first condition and infinity the second, which alone would let infinity
    // through.
    const bool valid = rate > 0 && std::isfinite(rate);
    const double effectiveRate = valid ? rate : 44100.0;
    EXPECT_EQ(after.crusher.sampleRate, effectiveRate);
    EXPECT_EQ(after.crusher.holdCounter, 0);
    EXPECT_EQ(after.crusher.heldLeft, 0.0);
    EXPECT_EQ(after.crusher.heldRight, 0.0);
    EXPECT_EQ(after.crusher.gatePhase, 0.0);
    // The glides are compared by bits because a reset must not touch them at all; restarting them
    // would make the sound jump.
    EXPECT_EQ(Bits(after.crusher.smoothBits), Bits(before.crusher.smoothBits));
    EXPECT_EQ(Bits(after.crusher.smoothDownsample), Bits(before.crusher.smoothDownsample));
    EXPECT_EQ(Bits(after.crusher.smoothGateRate), Bits(before.crusher.smoothGateRate));
    EXPECT_EQ(Bits(after.crusher.smoothMix), Bits(before.crusher.smoothMix));
    EXPECT_EQ(Bits(after.gain), Bits(before.gain));
    EXPECT_EQ(after.scope, before.scope);
    EXPECT_EQ(after.writePos, before.writePos);
    EXPECT_EQ(Bits(after.peak), Bits(before.peak));

    // One sample shows the smoother's coefficients: g = (1 - a) v + a g.
    rig.Process(StereoSignal::Constant(1, 0.5, 0.5));
    // At 44100 the exponent is -2 pi / 882, so a is about 0.9929; at 96000 it is -2 pi / 1920 and
    // a is about 0.9967. A gain still using the old rate's coefficients would therefore miss the
    // expected value.
    const double a = std::exp(-2.0 * std::numbers::pi / (effectiveRate * 0.02));
    // 0.7 is the Volume of 70 as a fraction, and before.gain is still the previous gain because
    // exactly one sample has run since the snapshot. The bits must match, so the formula keeps
    // this form: an algebraically equal one may round differently.
    EXPECT_EQ(Bits(rig.plug.SmoothedGain()), Bits((1.0 - a) * 0.7 + a * before.gain));
  }
}
} // namespace
