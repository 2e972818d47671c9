// Component state: round trips, BRACKLE's byte layout, bypass across save and restore,
// and short or damaged streams.
#include "HostRig.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstdint>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
// A failed save is only a non-fatal EXPECT here, so the caller still gets whatever bytes were
// written. Tests that read at fixed offsets therefore assert the size first.
std::vector<char> Saved(vst3host::PluginInstance& plug)
{
  std::vector<char> bytes;
  EXPECT_TRUE(plug.SaveState(bytes));
  return bytes;
}

// Copies the bytes because an offset into a char buffer need not be aligned for a double. There is
// no bounds check: `at + 8` must not exceed the size.
double ReadDouble(const std::vector<char>& bytes, size_t at)
{
  double v = 0.0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

int32_t ReadInt(const std::vector<char>& bytes, size_t at)
{
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

TEST(State, RoundTripRestoresControllerValues)
{
  // This instance only supplies the parameter list; the state under test comes from `rig.plug`.
  auto source = NewInstance();
  ASSERT_TRUE(source);
  std::vector<vst3host::ParameterInfo> params;
  for (const auto& p : source->Parameters())
    if ((p.flags & ParameterInfo::kCanAutomate) && !(p.flags & ParameterInfo::kIsBypass) &&
        !(p.flags & ParameterInfo::kIsReadOnly))
      params.push_back(p);
  ASSERT_FALSE(params.empty());
  // Values are set through the processor, as automation reaches it.
  Rig rig;
  ASSERT_TRUE(rig.Start(kSample32));
  for (const auto& p : params)
    rig.buffers.InputChanges().Add(p.id, 0, 0.25);
  rig.FeedSine(64);
  // The queued changes reach the processor with this call, so the state must be saved after it.
  ASSERT_EQ(rig.Process(64), kResultOk);
  // The final comparison reads this controller, so it is given the same values the processor got
  // through the queue.
  for (const auto& p : params)
    rig.plug->SetControllerValue(p.id, 0.25);
  const std::vector<char> state = Saved(*rig.plug);

  auto target = NewInstance();
  ASSERT_TRUE(target);
  ASSERT_EQ(target->LoadState(state), kResultOk);
  for (const auto& p : params)
    EXPECT_NEAR(target->Controller()->getParamNormalized(p.id),
                rig.plug->Controller()->getParamNormalized(p.id), 1e-6)
        << p.title;
  // Comparing bytes also catches differences smaller than the tolerance above.
  EXPECT_EQ(Saved(*target), state) << "saving a restored state gives other bytes";
}

TEST(State, EmptyStreamIsRefusedOrIgnored)
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  const std::vector<char> before = Saved(*plug);
  const tresult result = plug->LoadState({});
  EXPECT_TRUE(result == kResultFalse || result == kResultOk);
  EXPECT_EQ(Saved(*plug), before) << "an empty stream changed the state";
}

TEST(State, BrackleDefaultStateLayout)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  const std::vector<char> state = Saved(*plug);
  // Five 8-byte doubles followed by a 4-byte integer: 5 * 8 + 4 = 44. Asserted, so the reads below
  // stay inside the buffer.
  ASSERT_EQ(state.size(), 44u);
  // The state holds plain values, not normalised ones, hence 50 and 100.
  const double defaults[5] = {50, 50, 0, 50, 100};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(ReadDouble(state, i * 8), defaults[i]) << i;
  EXPECT_EQ(ReadInt(state, 40), 0);
}

TEST(State, BrackleBypassIsSavedAndRestoredToTheParameterObject)
{
  REQUIRE_BRACKLE();
  Rig rig;
  ASSERT_TRUE(rig.Start(kSample64));
  rig.buffers.InputChanges().Add(kBypassId, 0, 1.0);
  rig.FeedSine(128);
  ASSERT_EQ(rig.Process(128), kResultOk);
  const std::vector<char> state = Saved(*rig.plug);
  ASSERT_EQ(state.size(), 44u);
  // The bypass flag follows the five doubles, at offset 5 * 8 = 40.
  EXPECT_EQ(ReadInt(state, 40), 1);

  auto restored = NewInstance();
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->LoadState(state), kResultOk);
  EXPECT_EQ(restored->Controller()->getParamNormalized(kBypassId), 1.0);
  // Restoring the state into the bypassed instance keeps it bypassed, and a restore of a
  // non-bypassed state only moves the parameter object: the processor follows the host.
  ASSERT_EQ(rig.plug->LoadState(state), kResultOk);
  rig.FeedSine(128, 0.3);
  ASSERT_EQ(rig.Process(128), kResultOk);
  EXPECT_NEAR(rig.buffers.Output(0, 0, 100), rig.scratch[100], 1e-12);
  EXPECT_EQ(ReadInt(Saved(*rig.plug), 40), 1);
}

TEST(State, BrackleTruncatedStreamsAreRefused)
{
  REQUIRE_BRACKLE();
  Rig rig;
  ASSERT_TRUE(rig.Start(kSample64));
  // Moves three parameters off their defaults, so that restored values can be told from those of a
  // fresh instance.
  rig.buffers.InputChanges().Add(0, 0, 0.1);
  rig.buffers.InputChanges().Add(1, 0, 0.2);
  rig.buffers.InputChanges().Add(2, 0, 0.3);
  rig.FeedSine(64);
  ASSERT_EQ(rig.Process(64), kResultOk);
  const std::vector<char> full = Saved(*rig.plug);
  ASSERT_EQ(full.size(), 44u);

  // Cut inside the parameters, and cut right after them (no bypass value).
  for (size_t length : {0u, 7u, 20u, 39u, 40u, 43u})
  {
    auto plug = NewInstance();
    ASSERT_TRUE(plug);
    const std::vector<char> cut(full.begin(), full.begin() + static_cast<long>(length));
    EXPECT_EQ(plug->LoadState(cut), kResultFalse) << length << " bytes";
  }
  // A 20-byte stream restores the first two parameters and leaves the others.
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  // 20 bytes hold two whole doubles (16 bytes) and half of the third, which must not be applied.
  // The result is not checked here because the loop above covers it.
  plug->LoadState(std::vector<char>(full.begin(), full.begin() + 20));
  const std::vector<char> after = Saved(*plug);
  EXPECT_EQ(ReadDouble(after, 0), ReadDouble(full, 0));
  EXPECT_EQ(ReadDouble(after, 8), ReadDouble(full, 8));
  // The third and fourth values must still be the defaults, 0 and 50.
  EXPECT_EQ(ReadDouble(after, 16), 0.0);
  EXPECT_EQ(ReadDouble(after, 24), 50.0);
}

TEST(State, BrackleRestoredValuesAreConstrained)
{
  REQUIRE_BRACKLE();
  // The copy below fills the first 40 bytes, so the bypass integer stays 0.
  std::vector<char> state(44, 0);
  // The first and third lie above the range and the second below it; the last two are valid and
  // must not hide a failure of the others.
  const double values[5] = {1e9, -5.0, 200.0, 50.0, 100.0};
  std::memcpy(state.data(), values, sizeof values);
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  // Values out of range do not make the load fail. They are clamped: 1e9 to 100, -5 to 0 and 200
  // to 100.
  ASSERT_EQ(plug->LoadState(state), kResultOk);
  const std::vector<char> saved = Saved(*plug);
  EXPECT_EQ(ReadDouble(saved, 0), 100.0);
  EXPECT_EQ(ReadDouble(saved, 8), 0.0);
  EXPECT_EQ(ReadDouble(saved, 16), 100.0);
  // The controller must report the clamped values too, within the normalised range.
  for (ParamID id = 0; id < 5; ++id)
  {
    const double v = plug->Controller()->getParamNormalized(id);
    EXPECT_TRUE(v >= 0.0 && v <= 1.0) << id;
  }
}

TEST(State, BrackleControllerGetStateIsTheComponentState)
{
  REQUIRE_BRACKLE();
  // One object: IEditController::getState and IComponent::getState are the same call.
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  MemoryStream stream;
  EXPECT_EQ(plug->Controller()->getState(&stream), kResultOk);
  EXPECT_EQ(std::vector<char>(stream.getData(), stream.getData() + stream.getSize()), Saved(*plug));
}
} // namespace
