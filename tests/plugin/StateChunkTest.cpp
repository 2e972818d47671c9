/*
 * Checks the byte formats behind saved state: the plain parameter state, the preset list, strings
 * and version headers in IByteChunk, and Base64 text. The chunk readers share one convention, on
 * which reading one item after another depends: they take a start position and return the position
 * after what they read, or -1 on failure. The tests therefore compare the returned position as
 * well as the data, and feed cut, oversized and negative input to see what is left unchanged.
 * State reading applies values as it goes, while a preset slot changes only when its whole entry
 * could be read.
 */
#include "Base64.h"
#include "StateTestPlug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Reads doubles from pos until fewer than 8 bytes remain; a shorter tail is ignored.
std::vector<double> ChunkDoubles(const IByteChunk& chunk, int pos = 0)
{
  std::vector<double> values;
  double value = 0.0;
  while ((pos = chunk.Get(&value, pos)) >= 0)
    values.push_back(value);
  return values;
}

// A plain byte vector lets a failing comparison print the bytes.
std::vector<uint8_t> Bytes(const IByteChunk& chunk)
{
  return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(StateChunk, DefaultStateIsFortyBytesOfPlainValues)
{
  StateTestPlug plug;
  IByteChunk chunk;
  EXPECT_TRUE(plug.SerializeState(chunk));
  // Five values of 8 bytes each, with no header or count in front.
  ASSERT_EQ(chunk.Size(), 40);
  EXPECT_EQ(ChunkDoubles(chunk), (std::vector<double>{50, 50, 0, 50, 100}));
  // Native little-endian: 50.0 is 0x4049000000000000.
  EXPECT_EQ(chunk.GetData()[7], 0x40);
  EXPECT_EQ(chunk.GetData()[6], 0x49);

  // The slot made by the constructor holds exactly that state.
  EXPECT_EQ(plug.Preset(0).mChunk, chunk);
}

TEST(StateChunk, UnserializeParamsCases)
{
  const IByteChunk full = DoublesChunk({10, 20, 30, 40, 60});
  IByteChunk shortByOne = full;
  // Four whole values and 7 bytes of the fifth.
  shortByOne.SetSize(39);
  IByteChunk withBypass = full;
  const int32_t bypass = 1;
  withBypass.Put(&bypass);
  // Two 4-byte integers bring the chunk to 48 bytes. The read must still report 40, so that the
  // caller can go on there with its own data.
  withBypass.Put(&bypass);
  IByteChunk offset = DoublesChunk({-1});
  // The state now starts at byte 8 behind one foreign value, so reading it ends at 8 + 40 = 48.
  offset.PutChunk(full);

  // The values matter on failure too: those read before the cut stay applied, as the 39-byte case
  // shows with four new values and the old fifth one.
  struct Case
  {
    const char* what;
    IByteChunk chunk;
    int startPos;
    int result;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"complete", full, 0, 40, {10, 20, 30, 40, 60}},
      {"39 bytes: Volume keeps its value", shortByOne, 0, -1, {10, 20, 30, 40, 100}},
      {"48 bytes: the rest is the caller's", withBypass, 0, 40, {10, 20, 30, 40, 60}},
      {"from an offset", offset, 8, 48, {10, 20, 30, 40, 60}},
      {"negative start reads nothing", full, -1, -1, {50, 50, 0, 50, 100}},
      {"start beyond the end", full, 41, -1, {50, 50, 0, 50, 100}},
      {"empty chunk", IByteChunk{}, 0, -1, {50, 50, 0, 50, 100}},
      {"constrained to the range",
       DoublesChunk({150, -3, 33.333, 1e300, -1e300}),
       0,
       40,
       {100, 0, 33.333, 100, 0}},
      {"NaN gives the default, infinities the ends",
       DoublesChunk({kNaN, -kNaN, kInf, -kInf, kNaN}),
       0,
       40,
       {50, 50, 100, 0, 100}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A new instance per case, so untouched parameters show their defaults and mResets counts from
    // a known start.
    StateTestPlug plug;
    EXPECT_EQ(plug.UnserializeState(c.chunk, c.startPos), c.result);
    EXPECT_EQ(plug.Values(), c.values);
    // The reset is reported once, even when the read returned -1, because some values may have
    // changed by then.
    EXPECT_EQ(plug.mResets, 1);
    EXPECT_EQ(plug.mLastResetSource, kParamSourcePreset);
  }
}

TEST(StateChunk, SteppedParametersRestoreOnTheirGrid)
{
  StateTestPlug plug(1, false, true);
  EXPECT_EQ(plug.UnserializeParams(DoublesChunk({33.333, 12.346, 0.004, 99.999, 55.56}), 0), 40);
  const std::vector<double> values = plug.Values();
  // The first four land on the nearest 0.01 and the last on the nearest 0.1: 12.346 becomes 12.35,
  // but 55.56 becomes 55.6. Such steps are not exact in binary, hence the tolerance.
  const double expected[] = {33.33, 12.35, 0.0, 100.0, 55.6};
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(values[static_cast<size_t>(i)], expected[i], 1e-9) << i;
}

TEST(StateChunk, PresetListOfTheProductIsFiftyTwoBytes)
{
  StateTestPlug plug;
  IByteChunk list;
  EXPECT_TRUE(plug.SerializePresets(list));
  ASSERT_EQ(list.Size(), 52);
  // An entry is a 4-byte name length, the name without a closing zero, a flag byte and the state:
  // 4 + 7 + 1 + 40 = 52.
  std::vector<uint8_t> expected = {7, 0, 0, 0, 'D', 'e', 'f', 'a', 'u', 'l', 't', 1};
  IByteChunk state;
  plug.SerializeState(state);
  const std::vector<uint8_t> stateBytes = Bytes(state);
  expected.insert(expected.end(), stateBytes.begin(), stateBytes.end());
  EXPECT_EQ(Bytes(list), expected);

  // Read back into an instance with other values: the slot is re-serialised and the live
  // parameters end at the current preset.
  StateTestPlug other;
  other.Preset(0).SetName("Old");
  other.SetValues({1, 2, 3, 4, 5});
  // Stores the changed values in the slot, so its chunk differs from the list before the read and
  // the comparison below means something.
  other.ModifyCurrentPreset();
  EXPECT_EQ(other.UnserializePresets(list, 0), 52);
  EXPECT_STREQ(other.GetPresetName(0), "Default");
  EXPECT_EQ(other.Preset(0).mChunk, state);
  EXPECT_EQ(other.Values(), (std::vector<double>{50, 50, 0, 50, 100}));
}

TEST(StateChunk, PresetListRoundTripsAndStopsInsideADamagedSlot)
{
  StateTestPlug source(3);
  source.SetValues({1, 2, 3, 4, 5});
  source.MakeDefaultPreset("Second", 1);
  source.SetValues({150, 6, 7, 8, 9}); // the first value is stored constrained
  source.MakeDefaultPreset("Third", 1);
  IByteChunk list;
  source.SerializePresets(list);
  // Name length, flag and state make 45 bytes per entry. The names add 7 + 6 + 5 = 18, so the list
  // has 3 × 45 + 18 = 153 bytes.
  const int entry = 4 + 1 + 40;
  ASSERT_EQ(list.Size(), 3 * entry + 7 + 6 + 5);

  {
    StateTestPlug target(3);
    EXPECT_EQ(target.UnserializePresets(list, 0), list.Size());
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_STREQ(target.GetPresetName(i), source.GetPresetName(i));
      EXPECT_TRUE(target.Preset(i).mInitialized);
      EXPECT_EQ(target.Preset(i).mChunk, source.Preset(i).mChunk);
    }
    // The current preset is slot 0, so the live parameters end at its values and not at those of
    // the slot read last.
    EXPECT_EQ(target.Values(), (std::vector<double>{50, 50, 0, 50, 100}));
  }

  // Every cut inside the third entry: the first two slots are read, the third keeps what it
  // had, and the result is -1.
  const int thirdStart = 2 * entry + 7 + 6;
  // Runs from 103 bytes, where the third entry is missing entirely, to 152, where one byte of its
  // state is missing.
  for (int size = thirdStart; size < list.Size(); ++size)
  {
    SCOPED_TRACE(size);
    IByteChunk cut = list;
    cut.SetSize(size);
    StateTestPlug target(3);
    EXPECT_EQ(target.UnserializePresets(cut, 0), -1);
    EXPECT_STREQ(target.GetPresetName(1), "Second");
    EXPECT_STREQ(target.GetPresetName(2), "empty");
    EXPECT_FALSE(target.Preset(2).mInitialized);
    EXPECT_EQ(target.Preset(2).mChunk.Size(), 0);
    // The live parameters return to the current preset even though the read failed.
    EXPECT_EQ(target.Values(), (std::vector<double>{50, 50, 0, 50, 100}));
  }

  StateTestPlug target(3);
  // A negative start fails before a slot is touched.
  EXPECT_EQ(target.UnserializePresets(list, -1), -1);
  EXPECT_STREQ(target.GetPresetName(1), "empty");
}

TEST(StateChunk, StoredFlagZeroEmptiesTheSlot)
{
  StateTestPlug plug(2);
  // Fills slot 1, so that its emptying can be seen.
  plug.MakeDefaultPreset("Second", 1);
  IByteChunk list;
  const int32_t length = 1;
  const uint8_t off = 0;
  for (const char* name : {"A", "B"})
  {
    list.Put(&length);
    list.PutBytes(name, 1);
    // With flag 0 no state follows, so an entry is 4 + 1 + 1 = 6 bytes and the next begins right
    // behind it.
    list.Put(&off);
  }
  EXPECT_EQ(plug.UnserializePresets(list, 0), list.Size());
  // Slot 1 is emptied; slot 0, the current one, becomes a user preset of the live state.
  EXPECT_FALSE(plug.Preset(1).mInitialized);
  EXPECT_EQ(plug.Preset(1).mChunk.Size(), 0);
  // The stored name is taken over although the slot is empty.
  EXPECT_STREQ(plug.GetPresetName(1), "B");
  EXPECT_TRUE(plug.Preset(0).mInitialized);
  // The name "A" read for slot 0 is replaced when the empty current slot is restored. No other
  // user preset exists, hence number 1.
  EXPECT_STREQ(plug.GetPresetName(0), "user preset 1");
}

TEST(StateChunk, GetStrCases)
{
  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;
    int pos;
    int result;
    const char* text;
  };
  // For the offset case the result is 1 + 4 + 2 = 7. A length of 0x7FFFFFFF must be compared with
  // the bytes that remain, because adding it to the position would overflow int. With a zero byte
  // inside, the text ends early but the position still moves over all four characters.
  const Case cases[] = {
      {"text", {3, 0, 0, 0, 'a', 'b', 'c', 'x'}, 0, 7, "abc"},
      {"from an offset", {9, 2, 0, 0, 0, 'h', 'i'}, 1, 7, "hi"},
      {"zero length", {0, 0, 0, 0, 'a'}, 0, 4, ""},
      {"negative length advances by 4", {0xFC, 0xFF, 0xFF, 0xFF, 'a'}, 0, 4, ""},
      {"cut at a zero byte", {4, 0, 0, 0, 'a', 0, 'b', 'c'}, 0, 8, "a"},
      {"longer than the chunk", {5, 0, 0, 0, 'a', 'b', 'c', 'd'}, 0, -1, "unchanged"},
      {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 0, -1, "unchanged"},
      {"length cut", {1, 0, 0}, 0, -1, "unchanged"},
      {"negative position", {0, 0, 0, 0}, -1, -1, "unchanged"},
      {"position at the end", {0, 0, 0, 0}, 4, -1, "unchanged"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const IByteChunk chunk = BytesChunk(c.bytes.data(), c.bytes.size());
    // Preset to a text that failing reads must leave alone, while a length of zero or below has to
    // clear it.
    TextBuffer text("unchanged");
    EXPECT_EQ(chunk.GetStr(text, c.pos), c.result);
    EXPECT_STREQ(text.Get(), c.text);
  }
}

TEST(StateChunk, ReadersStayInsideTheChunk)
{
  const IByteChunk chunk = DoublesChunk({1.5});
  double value = -7.0;
  EXPECT_EQ(chunk.Get(&value, 0), 8);
  EXPECT_EQ(value, 1.5);
  value = -7.0;
  // Position 1 leaves 7 bytes, one too few for a double. The largest int checks that the bounds
  // test does not overflow.
  for (const int pos : {-1, 1, 8, 9, std::numeric_limits<int>::max()})
  {
    EXPECT_EQ(chunk.Get(&value, pos), -1) << pos;
    EXPECT_EQ(value, -7.0);
  }
  uint8_t byte = 0;
  // A negative count is refused even at a valid position.
  EXPECT_EQ(chunk.GetBytes(&byte, -1, 0), -1);
  EXPECT_EQ(chunk.GetBytes(&byte, 1, 7), 8);
}

TEST(StateChunk, VersionHeader)
{
  IByteChunk chunk = DoublesChunk({1});
  IByteChunk::InitChunkWithVersion(chunk);
  // The double put in before is gone: the chunk is restarted with a 4-byte marker and the version
  // 0x00010000, lowest byte first.
  EXPECT_EQ(Bytes(chunk), (std::vector<uint8_t>{0x74, 0x66, 0x66, 0x70, 0, 0, 1, 0}));
  int version = 0;
  EXPECT_EQ(IByteChunk::GetVersionFromChunk(chunk, 0, &version), 8);
  EXPECT_EQ(version, 0x00010000);

  version = 0;
  const IByteChunk plain = DoublesChunk({1});
  // Without the marker the start position comes back unchanged, so data saved without a header can
  // be read from there. That holds at position 6 too, where 2 bytes are too few for a marker.
  EXPECT_EQ(IByteChunk::GetVersionFromChunk(plain, 0, &version), 0);
  EXPECT_EQ(IByteChunk::GetVersionFromChunk(plain, 6, &version), 6);
  EXPECT_EQ(version, 0);
  IByteChunk magicOnly = chunk;
  magicOnly.SetSize(6);
  // The marker is whole but just 2 bytes of the version follow. This counts as damaged, not as
  // data without a header.
  EXPECT_EQ(IByteChunk::GetVersionFromChunk(magicOnly, 0, &version), -1);
  EXPECT_EQ(version, 0);
  EXPECT_EQ(IByteChunk::GetVersionFromChunk(chunk, -1, &version), -1);
}

TEST(Base64, EncodeCases)
{
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"a", "YQ=="},        {"ab", "YWI="},
      {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, encoded] : cases)
  {
    TextBuffer text;
    Base64Encode(reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int>(plain.size()),
                 text);
    EXPECT_EQ(text.Str(), encoded);
    // Each started group of 3 bytes takes 4 characters, so 4 bytes need 8.
    EXPECT_EQ(Base64EncodedLength(static_cast<int>(plain.size())), text.GetLength());
  }
}

TEST(Base64, DecodeStaysInsideItsBufferAndZeroFills)
{
  struct Case
  {
    const char* text;
    int destSize;
    std::string expected; // destSize bytes
  };
  // In "YW=jZA" the characters before "=" carry 12 bits: 8 make "a" and the other 4 are dropped.
  // The rest of the destination is filled with zeros.
  const Case cases[] = {
      {"YWJj", 3, "abc"},
      {"YWJj", 5, std::string("abc\0\0", 5)},
      {"YWJjZA==", 4, "abcd"},
      {"YWJjZA==", 2, "ab"},                  // buffer full
      {"YW=jZA", 3, std::string("a\0\0", 3)}, // stops at "="
      {"YW Jj", 3, std::string("a\0\0", 3)},  // stops at a blank
      {"Y", 2, std::string("\0\0", 2)},       // too short for a byte
      {"", 1, std::string("\0", 1)},
      {"//4A", 3, std::string("\xff\xfe\x00", 3)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    // Four extra bytes stand guard behind the destination. The 0xAA fill reveals both a write past
    // the end and a byte that should have been zeroed.
    std::vector<uint8_t> buffer(static_cast<size_t>(c.destSize) + 4, 0xAA);
    Base64Decode(c.text, buffer.data(), c.destSize);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.destSize), c.expected);
    for (size_t i = static_cast<size_t>(c.destSize); i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], 0xAA) << "written past the buffer at " << i;
  }

  // Covers all byte values. 256 is 85 × 3 + 1, so the text also ends in a padded group.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i)
    all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  TextBuffer text;
  Base64Encode(all.data(), 256, text);
  std::vector<uint8_t> back(256);
  EXPECT_EQ(Base64Decode(text.Str(), back.data(), 256), 256);
  EXPECT_EQ(back, all);
}

TEST(Base64, PresetFromBlob)
{
  StateTestPlug plug(3);
  const IByteChunk state = DoublesChunk({1, 2, 3, 4, 5});
  TextBuffer blob;
  Base64Encode(state.GetData(), state.Size(), blob);
  // 40 is the size of the decoded state, not of the text, which has 56 characters.
  plug.MakePresetFromBlob("Blob", blob.Get(), 40);
  EXPECT_STREQ(plug.GetPresetName(1), "Blob");
  EXPECT_EQ(plug.Preset(1).mChunk, state);

  // A blob shorter than the stated size leaves zeros; a negative size makes no preset.
  plug.MakePresetFromBlob("Short", "YWJj", -1);
  // Slot 2 is still free, so the next call fills it.
  EXPECT_FALSE(plug.Preset(2).mInitialized);
  plug.MakePresetFromBlob("Short", "YWJj", 6);
  // The size is not checked against the parameters: 6 bytes are stored although a full state takes
  // 40.
  EXPECT_EQ(Bytes(plug.Preset(2).mChunk), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 0}));
}
