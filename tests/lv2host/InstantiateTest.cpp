// instantiate refuses what it cannot run with; the required urid:map is only needed by the
// atom ports, so a host that gives no feature at all (lv2apply) still runs the effect. With
// the map the atom output holds a valid sequence after every cycle.
#include "Script.h"

#include <limits>

namespace lv2test
{
namespace
{
TEST(Instantiate, RefusesSampleRatesThatAreNotPositiveNumbers)
{
  for (const double rate :
       {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
  {
    Instance instance(rate, {});
    EXPECT_EQ(instance.Get(), nullptr) << rate;
  }
}

TEST(Instantiate, RunsWithoutAnyFeature)
{
  EXPECT_NE(Instance(48000.0, {false, 0}).Get(), nullptr);
  EXPECT_NE(Instance(48000.0, {false, 512}).Get(), nullptr);
  EXPECT_NE(Instance(48000.0, {true, 0}).Get(), nullptr);
  EXPECT_NE(Instance(48000.0, {true, 512}).Get(), nullptr);
  // A nonsensical announced maximum is ignored, not trusted.
  EXPECT_NE(Instance(48000.0, {true, -5}).Get(), nullptr);
}

TEST(Instantiate, NotifyIsAnEmptySequenceAfterEachCycle)
{
  Instance instance(48000.0, {true, 512});
  ASSERT_NE(instance.Get(), nullptr);
  instance.Activate();
  for (const int frames : {0, 64})
  {
    instance.Run(frames);
    EXPECT_EQ(instance.Notify().atom.type, Map(LV2_ATOM__Sequence));
    EXPECT_EQ(instance.Notify().atom.size, sizeof(LV2_Atom_Sequence_Body));
  }
  instance.Deactivate();

  // Without the map there is no sequence type to write: the buffer is left as it was.
  Instance unmapped(48000.0, {false, 0});
  ASSERT_NE(unmapped.Get(), nullptr);
  unmapped.Activate();
  unmapped.Run(64);
  EXPECT_EQ(unmapped.Notify().atom.type, Map(LV2_ATOM__Chunk));
  unmapped.Deactivate();
}
} // namespace
} // namespace lv2test
