/*
 * Writes program and bank files from a small test plug-in, checks fields at fixed byte offsets,
 * loads the files back and compares the plug-in's state. The damage tests share one path: a good
 * file is copied and changed, the load must fail, and snapshots from before and after must be
 * equal. Later tests go through the disk, first with program and bank files and then with lines of
 * source text that the plug-in writes for its presets. Those last tests use a fixture that removes
 * its file and resets the locale.
 */
#include "Base64.h"
#include "PresetFiles.h"
#include "StateTestPlug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A negative result of GetU32 marks the test as failed, but the function still returns a value.
// EXPECT is needed here, because the ASSERT macros work only in functions that return void.
uint32_t U32At(const IByteChunk& file, int pos)
{
  uint32_t value = 0;
  EXPECT_GE(fxfile::GetU32(file, pos, value), 0) << pos;
  return value;
}

// The four bytes are reinterpreted and not converted, so a stored 0x3F000000 reads as 0.5.
float FloatAt(const IByteChunk& file, int pos)
{
  return std::bit_cast<float>(U32At(file, pos));
}

// Writes the bit pattern unchanged, which lets a test plant NaN or an infinity in a finished file.
void SetFloat(IByteChunk& file, int pos, float value)
{
  fxfile::SetU32(file, pos, std::bit_cast<uint32_t>(value));
}

// Everything a load may change.
struct Observed
{
  std::vector<double> values;
  std::vector<std::string> names;
  std::vector<bool> initialized;
  std::vector<std::vector<uint8_t>> chunks;
  int currentIdx = 0;
  // Part of the comparison so that a refused load that still announces a preset change is caught,
  // even if the values are the same.
  int presetChanges = 0;
  // The defaulted operator compares each member, so a new one is covered as soon as Observe fills
  // it.
  bool operator==(const Observed&) const = default;
};

// Takes copies of names and chunk bytes, so the snapshot keeps its content while the plug-in
// changes afterwards.
Observed Observe(StateTestPlug& plug)
{
  // The braces fill the members in the order of their declaration, so this line has to follow a
  // change of order in Observed.
  Observed seen{plug.Values(), {}, {}, {}, plug.GetCurrentPresetIdx(), plug.mPresetChanges};
  for (int i = 0; i < plug.NPresets(); ++i)
  {
    const IPreset& preset = plug.Preset(i);
    seen.names.emplace_back(preset.mName);
    seen.initialized.push_back(preset.mInitialized);
    seen.chunks.emplace_back(preset.mChunk.GetData(),
                             preset.mChunk.GetData() + preset.mChunk.Size());
  }
  return seen;
}

// A plug-in whose state differs from every file written below.
void Scramble(StateTestPlug& plug)
{
  // The live parameter values and the chunks stored in the slots are separate state, so both are
  // set to something recognisable.
  plug.SetValues({1, 2, 3, 4, 5});
  for (int i = 0; i < plug.NPresets(); ++i)
  {
    plug.Preset(i).SetName("Before");
    plug.Preset(i).mInitialized = true;
    plug.Preset(i).mChunk = DoublesChunk({1, 2, 3, 4, 5});
  }
}

// The label is a bare pointer, so it must outlive the entry, as the string literals passed here
// do. The function edits the file in place.
struct Damage
{
  const char* what;
  std::function<void(IByteChunk&)> apply;
};

// Each damage gets its own copy of the file and its own plug-in, so no case inherits the state of
// another. The slot count and chunk mode should match the plug-in that wrote the file; otherwise a
// load could fail for that reason and the damage would go untested.
void ExpectRejectedUnchanged(const IByteChunk& good, const std::vector<Damage>& damages, bool bank,
                             int nPresets = 1, bool stateChunks = false)
{
  for (const Damage& damage : damages)
  {
    SCOPED_TRACE(damage.what);
    IByteChunk file = good;
    damage.apply(file);
    StateTestPlug plug(nPresets, stateChunks);
    Scramble(plug);
    const Observed before = Observe(plug);
    EXPECT_FALSE(bank ? plug.LoadBankFromFXBChunk(file) : plug.LoadPresetFromFXPChunk(file));
    EXPECT_EQ(Observe(plug), before);
  }
}

// The size is captured by value because the lambda runs long after this function has returned.
Damage Truncate(int size)
{
  return {"truncated", [size](IByteChunk& file) { file.SetSize(size); }};
}

// Overwrites four bytes at the position and leaves the file size as it is, which separates wrong
// content from missing content.
Damage Word(const char* what, int pos, uint32_t value)
{
  return {what, [pos, value](IByteChunk& file) { fxfile::SetU32(file, pos, value); }};
}

// The process id keeps test runs at the same time apart. Within one process the same name gives
// the same path.
std::filesystem::path TempPath(const char* name)
{
  return std::filesystem::temp_directory_path() /
         (std::string("brackle-state-") + std::to_string(::getpid()) + "-" + name);
}

// A file that does not exist gives an empty text, which the blob limit test uses to show that
// nothing was written.
std::string ReadText(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

TEST(FxFile, ProgramFileOfTheProductIs76Bytes)
{
  StateTestPlug plug;
  IByteChunk file;
  plug.MakePresetFXP(file);
  // 56 bytes of header plus five floats of 4 bytes. The test stops on another size, as the checks
  // below read at fixed offsets.
  ASSERT_EQ(file.Size(), 76);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), 4), "CcnK");
  EXPECT_EQ(U32At(file, 4), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()) + 8, 4), "FxCk");
  EXPECT_EQ(U32At(file, 12), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()) + 16, 4), "Brkl");
  EXPECT_EQ(U32At(file, 20), 10000u);
  EXPECT_EQ(U32At(file, 24), 5u);
  // The name field is 28 bytes wide: 7 letters and 21 zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()) + 28, 28),
            std::string("Default") + std::string(21, '\0'));
  // The defaults 50, 50, 0, 50 and 100 as fractions of a range from 0 to 100.
  const float expected[] = {0.5f, 0.5f, 0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(FloatAt(file, 56 + 4 * i), expected[i]) << i;
}

TEST(FxFile, BankFileOfTheProductIs232Bytes)
{
  StateTestPlug plug;
  IByteChunk bank;
  plug.MakeBankFXB(bank);
  // A bank header of 156 bytes and one program of 76.
  ASSERT_EQ(bank.Size(), 232);
  EXPECT_EQ(U32At(bank, 0), fxfile::kChunkMagic);
  EXPECT_EQ(U32At(bank, 4), 0u);
  EXPECT_EQ(U32At(bank, 8), fxfile::kBankParams);
  EXPECT_EQ(U32At(bank, 12), 2u);
  EXPECT_EQ(U32At(bank, 16), static_cast<uint32_t>(StateTestPlug::kUniqueID));
  EXPECT_EQ(U32At(bank, 24), 1u);
  EXPECT_EQ(U32At(bank, 28), 0u);
  EXPECT_EQ(std::vector<uint8_t>(bank.GetData() + 32, bank.GetData() + 156),
            std::vector<uint8_t>(124, 0));
  // The record inside the bank has to equal, byte for byte, the file written for the single
  // program.
  IByteChunk program;
  plug.MakePresetFXP(program);
  EXPECT_EQ(std::vector<uint8_t>(bank.GetData() + 156, bank.GetData() + 232),
            std::vector<uint8_t>(program.GetData(), program.GetData() + 76));

  // An empty slot writes the normalised value of 0 constrained; a short chunk's missing
  // values count as 0.
  StateTestPlug two(2);
  two.GetParam(1)->InitDouble("Offset", 0, 10, 20, 1);
  // 12 bytes hold the first double and only half of the second, so parameter 1 counts as missing.
  // Its 0 is constrained to 10, the low end of the new range, and that is written as 0.0.
  two.Preset(0).mChunk.SetSize(12);
  two.MakeBankFXB(bank);
  ASSERT_EQ(bank.Size(), 156 + 2 * 76);
  EXPECT_EQ(FloatAt(bank, 156 + 56 + 4), 0.0f);
  // The last parameter of the empty second slot. Its default would be written as 1.0, so the 0
  // shows that defaults are not used here.
  EXPECT_EQ(FloatAt(bank, 156 + 76 + 56 + 16), 0.0f);
  EXPECT_STREQ(reinterpret_cast<const char*>(bank.GetData()) + 156 + 76 + 28, "empty");
}

TEST(FxFile, ProgramRoundTripRestoresValuesAndName)
{
  StateTestPlug source;
  source.SetValues({10, 25, 75, 0, 100});
  source.ModifyCurrentPreset("A name longer than twenty-seven");
  IByteChunk file;
  source.MakePresetFXP(file);

  StateTestPlug plug;
  EXPECT_TRUE(plug.LoadPresetFromFXPChunk(file));
  const std::vector<double> values = plug.Values();
  // Compared with a tolerance, since values pass through 32-bit floats and a fraction such as 0.1
  // is not exact there.
  const double expected[] = {10, 25, 75, 0, 100};
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(values[static_cast<size_t>(i)], expected[i], 1e-5) << i;
  // 27 characters remain, which leaves one byte of the 28-byte field for the closing zero.
  EXPECT_STREQ(plug.GetPresetName(0), "A name longer than twenty-s");
  EXPECT_EQ(plug.Preset(0).mChunk.Size(), 40);
  EXPECT_EQ(plug.mPresetChanges, 1);

  // An empty name keeps the slot's own; the stored parameter count is not compared.
  std::memset(file.GetData() + 28, 0, 28);
  fxfile::SetU32(file, 24, 9);
  plug.Preset(0).SetName("Kept");
  EXPECT_TRUE(plug.LoadPresetFromFXPChunk(file));
  EXPECT_STREQ(plug.GetPresetName(0), "Kept");
}

TEST(FxFile, StoredValuesNeverLeaveTheRange)
{
  StateTestPlug source;
  IByteChunk file;
  source.MakePresetFXP(file);
  SetFloat(file, 56, std::numeric_limits<float>::quiet_NaN());
  SetFloat(file, 60, 7.0f);
  SetFloat(file, 64, -std::numeric_limits<float>::infinity());
  SetFloat(file, 68, std::numeric_limits<float>::infinity());
  SetFloat(file, 72, 0.25f);
  StateTestPlug plug;
  plug.SetValues({1, 2, 3, 4, 5});
  EXPECT_TRUE(plug.LoadPresetFromFXPChunk(file));
  // Numbers outside 0 to 1 go to the nearer end, so 7 becomes 100 and the infinities 0 and 100.
  // NaN has no nearer end and gives 50, the default of parameter 0, not the 1 it held before.
  EXPECT_EQ(plug.Values(), (std::vector<double>{50, 100, 0, 100, 25}));
}

TEST(FxFile, DamagedProgramFilesChangeNothing)
{
  StateTestPlug source;
  source.SetValues({10, 20, 30, 40, 60});
  IByteChunk good;
  source.MakePresetFXP(good);
  std::vector<Damage> damages = {
      Word("foreign plug-in code", 16, fxfile::FourCC("Othr")),
      Word("not CcnK", 0, fxfile::FourCC("CcnX")),
      Word("format version 2", 12, 2),
      Word("unknown form", 8, fxfile::FourCC("FxBk")),
      Word("chunk form without state chunks", 8, fxfile::kProgramChunk),
      {"empty", [](IByteChunk& file) { file.Clear(); }},
  };
  // Tries each length from 1 to 75; length 0 is the "empty" case above.
  for (int size = 1; size < good.Size(); ++size)
    damages.push_back(Truncate(size));
  ExpectRejectedUnchanged(good, damages, false);
}

TEST(FxFile, BankRoundTripAndProgramsBeyondTheSlots)
{
  StateTestPlug source(3);
  source.SetValues({25, 75, 12.5, 62.5, 37.5}); // exact as normalised floats
  // Stores the live values in the next slot, so each SetValues has to come before its
  // MakeDefaultPreset. Slot 0 is not touched by either call.
  source.MakeDefaultPreset("Second", 1);
  source.SetValues({0, 100, 0, 100, 0});
  source.MakeDefaultPreset("Third", 1);
  source.SetCurrentPresetIdx(1);
  IByteChunk bank;
  source.MakeBankFXB(bank);
  ASSERT_EQ(bank.Size(), 156 + 3 * 76);

  StateTestPlug plug(3);
  Scramble(plug);
  EXPECT_TRUE(plug.LoadBankFromFXBChunk(bank));
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
  // One change is reported for the whole bank, not one for each program.
  EXPECT_EQ(plug.mPresetChanges, 1);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_STREQ(plug.GetPresetName(i), source.GetPresetName(i));
    // Byte equality can be asked for only because the chosen values survive the way through floats
    // exactly.
    EXPECT_EQ(plug.Preset(i).mChunk, source.Preset(i).mChunk) << i;
  }
  EXPECT_EQ(plug.Values(), (std::vector<double>{25, 75, 12.5, 62.5, 37.5}));

  // Two slots for three programs: the third program has nowhere to go.
  StateTestPlug smaller(2);
  Scramble(smaller);
  EXPECT_TRUE(smaller.LoadBankFromFXBChunk(bank));
  EXPECT_STREQ(smaller.GetPresetName(1), "Second");
  EXPECT_EQ(smaller.Preset(1).mChunk, source.Preset(1).mChunk);
  EXPECT_EQ(smaller.GetCurrentPresetIdx(), 1);

  // A slot whose own chunk is damaged still takes its program.
  StateTestPlug damaged(3);
  // Three bytes are too few for even one double, so nothing useful can be read from the old chunk.
  damaged.Preset(2).mInitialized = true;
  damaged.Preset(2).mChunk.SetSize(3);
  EXPECT_TRUE(damaged.LoadBankFromFXBChunk(bank));
  EXPECT_EQ(damaged.Preset(2).mChunk, source.Preset(2).mChunk);
  EXPECT_STREQ(damaged.GetPresetName(2), "Third");

  // No programs: only the stored current preset is restored.
  IByteChunk header = bank;
  // Cuts the file to the bare header; the program count at 24 and the current index at 28 must
  // then be 0 as well to match it.
  header.SetSize(156);
  fxfile::SetU32(header, 24, 0);
  fxfile::SetU32(header, 28, 0);
  StateTestPlug none(3);
  none.SetValues({1, 2, 3, 4, 5});
  EXPECT_TRUE(none.LoadBankFromFXBChunk(header));
  EXPECT_EQ(none.Values(), (std::vector<double>{50, 50, 0, 50, 100}));
}

TEST(FxFile, DamagedBankFilesChangeNothing)
{
  StateTestPlug source(2);
  source.SetValues({10, 20, 30, 40, 60});
  source.MakeDefaultPreset("Second", 1);
  IByteChunk good;
  source.MakeBankFXB(good);
  ASSERT_EQ(good.Size(), 156 + 2 * 76);
  const int second = 156 + 76;
  // The damage in the second program matters most: a load that applied each program as soon as it
  // was read would already have changed the first slot. The huge count multiplied by 76 bytes does
  // not fit in an int, and it must still be refused.
  std::vector<Damage> damages = {
      Word("foreign plug-in code", 16, fxfile::FourCC("Othr")),
      Word("not CcnK", 0, 0),
      Word("unknown form", 8, fxfile::kProgramParams),
      Word("chunk form without state chunks", 8, fxfile::kBankChunk),
      Word("second program states four parameters", second + 24, 4),
      Word("second program is not CcnK", second, 0),
      Word("second program is a chunk", second + 8, fxfile::kProgramChunk),
      Word("second program has version 2", second + 12, 2),
      Word("more programs than the file holds", 24, 3),
      Word("a huge program count", 24, 0x7FFFFFFF),
  };
  // Runs from 0 to 307 bytes, so cuts fall inside the header, inside a program and exactly between
  // the two programs.
  for (int size = 0; size < good.Size(); ++size)
    damages.push_back(Truncate(size));
  ExpectRejectedUnchanged(good, damages, true, 2);

  // The bank's own format version and the records' codes and versions are not checked.
  IByteChunk relaxed = good;
  fxfile::SetU32(relaxed, 12, 7);
  fxfile::SetU32(relaxed, second + 16, 0);
  fxfile::SetU32(relaxed, second + 20, 0);
  StateTestPlug plug(2);
  EXPECT_TRUE(plug.LoadBankFromFXBChunk(relaxed));
}

TEST(FxFile, ChunkFormRoundTripsWithAndWithoutVersionHeader)
{
  StateTestPlug source(2, true);
  source.SetValues({10, 20, 30, 40, 60});
  source.ModifyCurrentPreset("Chunky");
  IByteChunk program;
  source.MakePresetFXP(program);
  // 56 bytes of header, 4 for the length of the state, 8 of version header and five doubles.
  ASSERT_EQ(program.Size(), 60 + 8 + 40);
  // 48 bytes of state plus 60 in front of it give 108, the size of the whole file. The parameter
  // form stores 0 in this field.
  EXPECT_EQ(U32At(program, 4), 48u + 60u);
  EXPECT_EQ(U32At(program, 8), fxfile::kProgramChunk);
  EXPECT_EQ(U32At(program, 56), 48u);
  // The call returns the position after the version header, 60 + 8.
  EXPECT_EQ(IByteChunk::GetVersionFromChunk(program, 60), 68);

  StateTestPlug plug(2, true);
  plug.SetValues({1, 2, 3, 4, 5});
  EXPECT_TRUE(plug.LoadPresetFromFXPChunk(program));
  EXPECT_EQ(plug.Values(), (std::vector<double>{10, 20, 30, 40, 60}));
  EXPECT_STREQ(plug.GetPresetName(0), "Chunky");

  // Without the version header the state starts at byte 60.
  IByteChunk bare;
  // The copied header still states a size of 108 at byte 4, while this file has 56 + 4 + 40 = 100
  // bytes. The load accepts it, so that field does not have to match.
  bare.PutBytes(program.GetData(), 56);
  const IByteChunk state = DoublesChunk({5, 6, 7, 8, 9});
  fxfile::PutI32(bare, state.Size());
  bare.PutChunk(state);
  EXPECT_TRUE(plug.LoadPresetFromFXPChunk(bare));
  EXPECT_EQ(plug.Values(), (std::vector<double>{5, 6, 7, 8, 9}));

  IByteChunk bank;
  source.MakeBankFXB(bank);
  EXPECT_EQ(U32At(bank, 8), fxfile::kBankChunk);
  // The state's length stands at byte 156 and the state follows at 160, reaching to the end of the
  // file.
  EXPECT_EQ(static_cast<int>(U32At(bank, 156)) + 160, bank.Size());
  StateTestPlug target(2, true);
  EXPECT_TRUE(target.LoadBankFromFXBChunk(bank));
  EXPECT_STREQ(target.GetPresetName(0), "Chunky");
  EXPECT_EQ(target.Preset(0).mChunk, source.Preset(0).mChunk);
  // A slot that was empty in the source has to arrive empty and not turn into a preset with
  // default values.
  EXPECT_FALSE(target.Preset(1).mInitialized);

  std::vector<Damage> programDamages;
  for (int size = 0; size < program.Size(); ++size)
    programDamages.push_back(Truncate(size));
  ExpectRejectedUnchanged(program, programDamages, false, 2, true);
  std::vector<Damage> bankDamages;
  for (int size = 0; size < bank.Size(); ++size)
    bankDamages.push_back(Truncate(size));
  ExpectRejectedUnchanged(bank, bankDamages, true, 2, true);
}

TEST(FxFile, FilesOnDisk)
{
  StateTestPlug plug;
  EXPECT_FALSE(plug.SavePresetAsFXP(nullptr));
  EXPECT_FALSE(plug.SavePresetAsFXP(""));
  EXPECT_FALSE(plug.LoadPresetFromFXP(""));
  EXPECT_FALSE(plug.LoadBankFromFXB(nullptr));
  EXPECT_FALSE(plug.SaveBankAsFXB("/nonexistent-folder/bank.fxb"));
  EXPECT_FALSE(plug.LoadPresetFromFXP("/nonexistent-folder/program.fxp"));
  // A folder exists as a path but cannot be read as a bank.
  EXPECT_FALSE(plug.LoadBankFromFXB(std::filesystem::temp_directory_path().c_str()));
  EXPECT_FALSE(plug.LoadPresetFromFXP("/dev/zero")); // endless: refused at the size limit

  const auto program = TempPath("program.fxp");
  const auto bank = TempPath("bank.fxb");
  // Changes the live values only. The program file is written from these, so parameter 4 comes
  // back as 60, while the bank is written from the slot.
  plug.SetValues({10, 20, 30, 40, 60});
  ASSERT_TRUE(plug.SavePresetAsFXP(program.c_str()));
  ASSERT_TRUE(plug.SaveBankAsFXB(bank.c_str()));
  EXPECT_EQ(std::filesystem::file_size(program), 76u);
  EXPECT_EQ(std::filesystem::file_size(bank), 232u);

  plug.SetValues({1, 2, 3, 4, 5});
  EXPECT_TRUE(plug.LoadPresetFromFXP(program.c_str()));
  EXPECT_NEAR(plug.GetParam(4)->Value(), 60, 1e-5);
  EXPECT_TRUE(plug.LoadBankFromFXB(bank.c_str()));
  EXPECT_NEAR(plug.GetParam(0)->Value(), 50, 1e-5); // the bank holds the slot's stored state
  std::filesystem::remove(program);
  std::filesystem::remove(bank);
}

// Parameters of each type, for the typed values of the source lines.
class TypedPlug : public IPluginBase
{
public:
  TypedPlug() : IPluginBase(4, 1)
  {
    GetParam(0)->InitBool("On", true);
    GetParam(1)->InitInt("Count", -7, -10, 10);
    GetParam(2)->InitEnum("Mode", 2, {"a", "b", "c"});
    GetParam(3)->InitDouble("Level", 12.3456789, 0, 100, 0.01);
    // Has to follow the Init calls, because it stores the values that the parameters hold at this
    // point.
    MakeDefaultPreset("Typed", 1);
  }
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  // Takes any index without a check, which lets a test select a slot that does not exist.
  void SetCurrentPresetIdx(int idx) { mCurrentPresetIdx = idx; }
  IPreset& Preset(int idx) { return *mPresets[static_cast<size_t>(idx)]; }
};

class PresetSource : public ::testing::Test
{
protected:
  // The test framework runs this after a failed ASSERT or a skip too, so neither the file nor the
  // German locale reaches the next test.
  void TearDown() override
  {
    std::filesystem::remove(mPath);
    std::setlocale(LC_ALL, "C");
  }
  // The dump methods append to an existing file, so the old one is removed first and the result
  // holds only what this call wrote.
  std::string Dump(const std::function<void(const char*)>& dump)
  {
    std::filesystem::remove(mPath);
    dump(mPath.c_str());
    return ReadText(mPath);
  }
  const std::filesystem::path mPath = TempPath("source.txt");
};

TEST_F(PresetSource, LinesAtDefaultValues)
{
  StateTestPlug plug;
  EXPECT_EQ(Dump([&](const char* path) { plug.DumpMakePresetSrc(path); }),
            "MakePreset(\"Default\", 50.000000, 50.000000, 0.000000, 50.000000, 100.000000);\n");

  // One name per parameter, in the order of the parameters, as the method pairs them by index.
  const char* const enums[] = {"kResolution", "kDownsample", "kGateRate", "kMix", "kVolume"};
  EXPECT_EQ(Dump([&](const char* path) { plug.DumpMakePresetFromNamedParamsSrc(path, enums); }),
            "  MakePresetFromNamedParams(\"Default\", 5,\n    kResolution, 50.000000,\n"
            "    kDownsample, 50.000000,\n    kGateRate, 0.000000,\n    kMix, 50.000000,\n"
            "    kVolume, 100.000000);\n");

  TextBuffer blob;
  Base64Encode(plug.Preset(0).mChunk.GetData(), 40, blob);
  EXPECT_EQ(Dump([&](const char* path) { plug.DumpPresetBlob(path); }),
            "MakePresetFromBlob(\"Default\", \"" + blob.Str() + "\", 40);\n");

  // Lines are appended, and a blob line recreates the slot.
  Dump(
      [&](const char* path)
      {
        // Both lines are written within one Dump, since a second Dump would remove the first line.
        plug.DumpMakePresetSrc(path);
        plug.DumpMakePresetSrc(path);
      });
  const std::string twoLines = ReadText(mPath);
  EXPECT_EQ(std::count(twoLines.begin(), twoLines.end(), '\n'), 2);
  // Slot 0 is already taken by the default preset, so the blob lands in slot 1.
  StateTestPlug two(2);
  two.MakePresetFromBlob("Copy", blob.Get(), 40);
  EXPECT_EQ(two.Preset(1).mChunk, plug.Preset(0).mChunk);
}

TEST_F(PresetSource, TypedValuesNamesAndLimits)
{
  TypedPlug plug;
  // The quote and the backslash are escaped for a C++ literal. The newline becomes \012, and an
  // octal escape ends after three digits, so a digit following in the name could not be drawn into
  // it.
  plug.Preset(0).SetName("Say \"hi\"\\\n");
  EXPECT_EQ(Dump([&](const char* path) { plug.DumpMakePresetSrc(path); }),
            "MakePreset(\"Say \\\"hi\\\"\\\\\\012\", true, -7, 2, 12.345679);\n");

  // The plug-in has a single slot, so index 3 names none; the line is written with an empty name,
  // empty data and size 0.
  plug.SetCurrentPresetIdx(3);
  EXPECT_EQ(Dump([&](const char* path) { plug.DumpPresetBlob(path); }),
            "MakePresetFromBlob(\"\", \"\", 0);\n");
  plug.SetCurrentPresetIdx(0);
  // One byte above the limit no line is written at all, so the file does not come into being.
  plug.Preset(0).mChunk.SetSize(IPluginBase::kMaxBlobChunkSize + 1);
  EXPECT_EQ(Dump([&](const char* path) { plug.DumpPresetBlob(path); }), "");
  plug.Preset(0).mChunk.Clear();
  plug.Preset(0).mChunk.SetSize(IPluginBase::kMaxBlobChunkSize);
  const std::string line = Dump([&](const char* path) { plug.DumpPresetBlob(path); });
  // 1539 bytes make 513 groups of three and so 2052 characters without padding. Zero bytes encode
  // as the letter A.
  EXPECT_NE(line.find("\"" + std::string(2052, 'A') + "\", 1539);\n"), std::string::npos);
}

TEST_F(PresetSource, NumbersIgnoreTheLocale)
{
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
  {
    const char* require = std::getenv("BRACKLE_REQUIRE_LOCALE");
    if (require && std::strcmp(require, "1") == 0) FAIL() << "locale de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
  // Proves that the locale really prints a decimal comma; without this the check below could pass
  // without testing anything.
  ASSERT_STREQ(probe, "0,5");
  StateTestPlug plug;
  plug.GetParam(3)->Set(12.5);
  EXPECT_EQ(Dump([&](const char* path) { plug.DumpMakePresetSrc(path); }),
            "MakePreset(\"Default\", 50.000000, 50.000000, 0.000000, 12.500000, 100.000000);\n");
}
