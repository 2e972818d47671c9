/*
 * Checks the life of preset slots (making, restoring, renaming, pruning) and the bulk operations
 * on parameters: copying, grouping, cloning, resetting and randomising. StateTestPlug is
 * constructed with a number of slots, of which slot 0 holds the default state. Making a preset
 * fills the first free slot, and restoring one copies its chunk back into the live parameters. The
 * tests compare both sides: ChunkDoubles shows what a slot stores and Values() what the parameters
 * hold. The two can differ, because stored values may lie outside a parameter's range.
 */
#include "StateTestPlug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Get returns the position after the value read, or a negative number when fewer than 8 bytes
// remain. For a 40-byte chunk pos runs 8, 16, 24, 32, 40 and then ends the loop. A shorter tail is
// left out of the result.
std::vector<double> ChunkDoubles(const IByteChunk& chunk)
{
  std::vector<double> values;
  double value = 0.0;
  for (int pos = 0; (pos = chunk.Get(&value, pos)) >= 0;)
    values.push_back(value);
  return values;
}

// In parameter order, as the constructor leaves the live parameters and slot 0.
const std::vector<double> kDefaultValues = {50, 50, 0, 50, 100};
} // namespace

TEST(Presets, NewSlotsAndTheDefaultPreset)
{
  StateTestPlug plug(3);
  EXPECT_EQ(plug.NPresets(), 3);
  EXPECT_STREQ(plug.GetPresetName(0), "Default");
  EXPECT_TRUE(plug.Preset(0).mInitialized);
  EXPECT_STREQ(plug.GetPresetName(1), "empty");
  EXPECT_FALSE(plug.Preset(1).mInitialized);
  EXPECT_EQ(plug.Preset(1).mChunk.Size(), 0);
  EXPECT_STREQ(plug.GetPresetName(3), "");
  EXPECT_STREQ(plug.GetPresetName(-1), "");

  plug.MakeDefaultPreset(nullptr, 5);
  // Five presets were asked for but two slots were free, so the call stops at the last one. A null
  // name becomes "Empty" with a capital, which tells these slots from untouched ones named
  // "empty".
  EXPECT_STREQ(plug.GetPresetName(1), "Empty");
  EXPECT_STREQ(plug.GetPresetName(2), "Empty");
  EXPECT_EQ(ChunkDoubles(plug.Preset(2).mChunk), kDefaultValues);
}

TEST(Presets, MakeOperationsDoNothingWhenEverySlotIsTaken)
{
  StateTestPlug plug; // its one slot holds "Default"
  const IByteChunk before = plug.Preset(0).mChunk;
  plug.MakePreset("A", 1.0, 2.0, 3.0, 4.0, 5.0);
  plug.MakePresetFromNamedParams("B", 1, 2, 7.0);
  plug.MakePresetFromChunk("C", DoublesChunk({1}));
  plug.MakePresetFromBlob("D", "AAAA", 3);
  plug.MakeDefaultPreset("E", 1);
  plug.EnsureDefaultPreset();
  EXPECT_EQ(plug.NPresets(), 1);
  EXPECT_STREQ(plug.GetPresetName(0), "Default");
  EXPECT_EQ(plug.Preset(0).mChunk, before);
}

TEST(Presets, MakeStoresValuesUnchangedAndRestoreConstrainsThem)
{
  StateTestPlug plug(4);
  plug.MakePreset("Loud", 150.0, -3.0, 33.333, 1.0, 2.0);
  EXPECT_EQ(ChunkDoubles(plug.Preset(1).mChunk), (std::vector<double>{150, -3, 33.333, 1, 2}));
  EXPECT_TRUE(plug.RestorePreset("Loud"));
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
  // 150 and -3 were stored as given and are limited to 100 and 0 on the way back to the
  // parameters.
  EXPECT_EQ(plug.Values(), (std::vector<double>{100, 0, 33.333, 1, 2}));

  // Unnamed parameters, and a named value equal to the marker, take the current values.
  plug.SetValues({11, 12, 13, 14, 15});
  // The count 2 is followed by index and value pairs: parameter 2 gets 77, and parameter 4 gets
  // the marker and so keeps its current 15.
  plug.MakePresetFromNamedParams("Named", 2, 2, 77.0, 4, 9.999e-8);
  EXPECT_EQ(ChunkDoubles(plug.Preset(2).mChunk), (std::vector<double>{11, 12, 77, 14, 15}));

  // An index outside the list ends the reading.
  plug.MakePresetFromNamedParams("Bad", 2, 1, 5.0, 9, 6.0);
  // The pair (1, 5.0) is applied. Index 9 is past the last parameter, 4, so its value is dropped,
  // yet the preset is still made.
  EXPECT_EQ(ChunkDoubles(plug.Preset(3).mChunk), (std::vector<double>{11, 5, 13, 14, 15}));
}

TEST(Presets, RestoreByIndexAndName)
{
  StateTestPlug plug(2);
  plug.SetValues({1, 2, 3, 4, 5});
  plug.mPresetChanges = 0;
  EXPECT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.Values(), kDefaultValues);
  EXPECT_EQ(plug.mLastResetSource, kParamSourcePreset);

  for (const int idx : {-1, 2, 100})
    EXPECT_FALSE(plug.RestorePreset(idx)) << idx;
  // An empty or null name matches no slot, and the failed attempts leave the current index at 0.
  EXPECT_FALSE(plug.RestorePreset(""));
  EXPECT_FALSE(plug.RestorePreset(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(plug.RestorePreset("default")); // exact comparison
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);

  // A damaged stored chunk is not restored and changes nothing.
  plug.Preset(0).mChunk.SetSize(20);
  plug.SetValues({1, 2, 3, 4, 5});
  // Moved away from slot 0 first, so an index changed by the failing restore would be noticed. The
  // 20 bytes hold two whole values and half of the third.
  plug.SetCurrentPresetIdx(1);
  EXPECT_FALSE(plug.RestorePreset(0));
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
}

TEST(Presets, RestoringAnEmptySlotMakesAUserPreset)
{
  StateTestPlug plug(3);
  plug.Preset(1).mInitialized = true;
  plug.Preset(1).SetName("my user preset 1");
  plug.SetValues({1, 2, 3, 4, 5});
  EXPECT_TRUE(plug.RestorePreset(2));
  // The new preset gets number 2 because slot 1 already counts as a user preset, although its name
  // does not begin with those words.
  EXPECT_STREQ(plug.GetPresetName(2), "user preset 2");
  EXPECT_TRUE(plug.Preset(2).mInitialized);
  // The live values are stored into the slot; restoring it does not change them.
  EXPECT_EQ(ChunkDoubles(plug.Preset(2).mChunk), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 2);
}

TEST(Presets, ModifyPruneAndNames)
{
  StateTestPlug plug(3);
  plug.SetValues({1, 2, 3, 4, 5});
  plug.ModifyCurrentPreset("Renamed");
  EXPECT_STREQ(plug.GetPresetName(0), "Renamed");
  EXPECT_EQ(ChunkDoubles(plug.Preset(0).mChunk), (std::vector<double>{1, 2, 3, 4, 5}));
  plug.ModifyCurrentPreset("");
  // An empty name updates the stored values but keeps the old name.
  EXPECT_STREQ(plug.GetPresetName(0), "Renamed");

  // Index 7 is outside the three slots, so the modification below has no slot to write to and does
  // nothing.
  plug.SetCurrentPresetIdx(7);
  plug.ModifyCurrentPreset("Nowhere");
  EXPECT_STREQ(plug.GetPresetName(0), "Renamed");

  const std::string longName(300, 'n');
  plug.MakePresetFromChunk(longName.c_str(), DoublesChunk({}));
  // Names are cut to 255 characters.
  EXPECT_EQ(std::string(plug.GetPresetName(1)), std::string(255, 'n'));

  // (initialised, initialised, uninitialised) → two slots, order kept.
  plug.Preset(1).mInitialized = false;
  plug.Preset(2).mInitialized = true;
  plug.Preset(2).SetName("Third");
  plug.PruneUninitializedPresets();
  ASSERT_EQ(plug.NPresets(), 2);
  EXPECT_STREQ(plug.GetPresetName(0), "Renamed");
  EXPECT_STREQ(plug.GetPresetName(1), "Third");
}

TEST(ParameterSet, CopyInAscendingOrderAndByGroup)
{
  StateTestPlug plug;
  plug.SetValues({10, 20, 30, 40, 60});
  plug.CopyParamValues(0, 1, 3);
  // The ranges overlap. Copying upwards one by one carries 10 from parameter 0 through 1 and 2 to
  // 3; a copy through a buffer would give 10, 10, 20, 30, 60.
  EXPECT_EQ(plug.Values(), (std::vector<double>{10, 10, 10, 10, 60}));
  plug.CopyParamValues(4, 0, 0);
  plug.CopyParamValues(4, 3, 5); // indices past the end are skipped
  // A count of 0 copies nothing. The second call copies parameter 4 to 3 and then runs past the
  // end.
  EXPECT_EQ(plug.Values(), (std::vector<double>{10, 10, 10, 60, 60}));

  // Parameters 0 and 1 form "in", while 2, 3 and 4 form "out".
  for (int i = 0; i < 5; ++i)
    plug.GetParam(i)->InitDouble("p", 0, 0, 100, 1, "", 0, i < 2 ? "in" : "out");
  plug.SetValues({1, 2, 3, 4, 5});
  plug.CopyParamValues("in", "out");
  // Members are paired in order: 0 to 2 and 1 to 3. Parameter 4 has no partner and keeps 5.
  EXPECT_EQ(plug.Values(), (std::vector<double>{1, 2, 1, 2, 5}));

  plug.DefaultParamValues("out");
  EXPECT_EQ(plug.Values(), (std::vector<double>{1, 2, 0, 0, 0}));
}

TEST(ParameterSet, InitAndCloneRanges)
{
  StateTestPlug plug;
  // Both ends of the range are included and numbering starts at 5, so parameters 1, 2 and 3 become
  // Band 5, 6 and 7, and parameter 0 stays as it was.
  plug.InitParamRange(1, 3, 5, "Band %d", 10.0, 0.0, 20.0, 1.0, "dB", kFlagStepped, "bands");
  EXPECT_STREQ(plug.GetParam(1)->GetName(), "Band 5");
  EXPECT_STREQ(plug.GetParam(3)->GetName(), "Band 7");
  EXPECT_STREQ(plug.GetParam(0)->GetName(), "Resolution");
  EXPECT_EQ(plug.GetParam(2)->GetMax(), 20.0);

  plug.GetParam(1)->Set(13.0);
  // Copies parameter 1 to 4, swapping "Band" for "Copy" in the name and replacing the group. The
  // current value 13 goes along, not the default 10.
  plug.CloneParamRange(1, 1, 4, "Band", "Copy", "copies");
  EXPECT_STREQ(plug.GetParam(4)->GetName(), "Copy 5");
  EXPECT_STREQ(plug.GetParam(4)->GetGroup(), "copies");
  EXPECT_EQ(plug.GetParam(4)->Value(), 13.0);
}

TEST(ParameterSet, RandomisedSteppedValuesStayOnTheGrid)
{
  StateTestPlug plug;
  plug.GetParam(0)->InitDouble("Stepped", 0.0, -3.0, 7.0, 2.5, "", kFlagStepped);
  std::srand(1);
  for (int round = 0; round < 200; ++round)
  {
    plug.RandomiseParamValues();
    const double value = plug.GetParam(0)->Value();
    // Neither end of the range is a multiple of 2.5, so -3 and 7 are accepted beside -2.5, 0, 2.5
    // and 5. 2.5 is exact in binary, so fmod gives a true 0 on the grid.
    EXPECT_TRUE(value == 7.0 || value == -3.0 || std::fmod(value, 2.5) == 0.0) << value;
    EXPECT_GE(value, -3.0);
    EXPECT_LE(value, 7.0);
    for (int i = 1; i < 5; ++i)
    {
      EXPECT_GE(plug.GetParam(i)->Value(), 0.0);
      EXPECT_LE(plug.GetParam(i)->Value(), 100.0);
    }
  }
}
