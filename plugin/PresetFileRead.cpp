// IPluginBase: reading program (.fxp) and bank (.fxb) files. Every header field is read
// through the bounds-checked getters, and a file is checked completely before anything
// changes; where a stored state turns out damaged only while it is being applied, the
// earlier presets and parameter values are put back.
#include "IPluginBase.h"
#include "PresetFiles.h"

#include <cstdint>
#include <vector>

using namespace fxfile;

namespace
{
// A field cut off by the end of the file counts as a mismatch, so callers need no length check of
// their own.
bool HasU32(const IByteChunk& file, int pos, uint32_t expected)
{
  uint32_t value = 0;
  return GetU32(file, pos, value) >= 0 && value == expected;
}

bool HasI32(const IByteChunk& file, int pos, int32_t expected)
{
  int32_t value = 0;
  return GetI32(file, pos, value) >= 0 && value == expected;
}

// Computed in 64 bits because LoadParamBank multiplies it by a program count taken from the file.
// With 10 parameters a record is 56 + 4 * 10 = 96 bytes.
int64_t ProgramRecordSize(int nParams)
{
  return kProgramHeaderSize + 4 * int64_t{nParams};
}

// The nParams normalised values after the program header at recordPos, or false when the
// file ends before the last of them.
bool ReadValues(const IByteChunk& file, int recordPos, int nParams, std::vector<float>& values)
{
  values.assign(static_cast<size_t>(nParams), 0.0f);
  int pos = recordPos + kProgramHeaderSize;
  for (float& value : values)
  {
    pos = GetFloat(file, pos, value);
    if (pos < 0) return false;
  }
  return true;
}
} // namespace

// Copies the slots by value, so the snapshot stays intact while a loader overwrites the originals.
IPluginBase::Snapshot IPluginBase::TakeSnapshot() const
{
  Snapshot snapshot;
  snapshot.presets.reserve(mPresets.size());
  for (const auto& preset : mPresets)
    snapshot.presets.push_back(*preset);
  snapshot.currentPresetIdx = mCurrentPresetIdx;
  SerializeState(snapshot.state);
  return snapshot;
}

// Builds new slot objects, so an IPreset pointer obtained before this call is no longer valid
// after it.
void IPluginBase::RestoreSnapshot(const Snapshot& snapshot)
{
  mPresets.clear();
  for (const IPreset& preset : snapshot.presets)
    mPresets.push_back(std::make_unique<IPreset>(preset));
  mCurrentPresetIdx = snapshot.currentPresetIdx;
  UnserializeState(snapshot.state, 0);
}

void IPluginBase::ApplyNormalizedValues(const std::vector<float>& values)
{
  // Stops at the shorter of the two lists; parameters without a value keep theirs.
  for (size_t i = 0; i < values.size() && i < mParamList.size(); ++i)
  {
    IParam& param = *mParamList[i];
    param.Set(param.FromNormalized(static_cast<double>(values[i])));
  }
}

bool IPluginBase::LoadPresetFromFXP(const char* path)
{
  IByteChunk file;
  if (!ReadFile(path, file)) return false;
  return LoadPresetFromFXPChunk(file);
}

bool IPluginBase::LoadBankFromFXB(const char* path)
{
  IByteChunk file;
  if (!ReadFile(path, file)) return false;
  return LoadBankFromFXBChunk(file);
}

bool IPluginBase::LoadPresetFromFXPChunk(const IByteChunk& file)
{
  uint32_t form = 0;
  char name[kNameSize + 1] = {};
  if (!HasU32(file, 0, kChunkMagic) || GetU32(file, kFxMagicOffset, form) < 0 ||
      !HasI32(file, kVersionOffset, 1) || !HasI32(file, kFxIDOffset, mUniqueID) ||
      GetName(file, kNameOffset, name) < 0)
    return false;

  // All values are read before the first is applied, so a short file returns with the parameters
  // untouched. ModifyCurrentPreset then stores the new state in the current slot; an empty name in
  // the file leaves the slot's name alone.
  if (form == kProgramParams)
  {
    std::vector<float> values;
    if (!ReadValues(file, 0, NParams(), values)) return false;
    ApplyNormalizedValues(values);
    ModifyCurrentPreset(name);
  }
  else if (form == kProgramChunk && DoesStateChunks())
  {
    const int statePos = IByteChunk::GetVersionFromChunk(file, kProgramChunkHeaderSize);
    if (statePos < 0) return false;
    // UnserializeState can set some parameters before it meets the end of the data, so the old
    // state has to be captured first.
    const Snapshot before = TakeSnapshot();
    if (UnserializeState(file, statePos) < 0)
    {
      RestoreSnapshot(before);
      return false;
    }
    if (IPreset* preset = CurrentPreset())
    {
      // The slot receives the state as serialised from the live parameters, not the file's bytes,
      // which begin with a version.
      preset->mChunk.Clear();
      SerializeState(preset->mChunk);
      if (name[0]) preset->SetName(name);
    }
  }
  else
    return false;

  // Neither branch calls OnPresetsModified or OnRestoreState itself; RestorePreset does, once it
  // has reloaded the slot.
  RestorePreset(mCurrentPresetIdx);
  InformHostOfPresetChange();
  return true;
}

bool IPluginBase::LoadBankFromFXBChunk(const IByteChunk& file)
{
  uint32_t form = 0;
  // The size test up front lets LoadParamBank read the bank's count and index fields without
  // checking the getters' results.
  if (file.Size() < kBankHeaderSize || !HasU32(file, 0, kChunkMagic) ||
      GetU32(file, kFxMagicOffset, form) < 0 || !HasI32(file, kFxIDOffset, mUniqueID))
    return false;

  // A parameter bank is accepted whether or not the plug-in uses state chunks; a chunk bank needs
  // DoesStateChunks().
  if (form == kBankParams) return LoadParamBank(file);
  if (form != kBankChunk || !DoesStateChunks()) return false;

  const int listPos = IByteChunk::GetVersionFromChunk(file, kBankChunkHeaderSize);
  if (listPos < 0) return false;
  // Slots read before a damaged entry may already be replaced when UnserializePresets fails, hence
  // the copy.
  const Snapshot before = TakeSnapshot();
  if (UnserializePresets(file, listPos) < 0)
  {
    RestoreSnapshot(before);
    return false;
  }
  InformHostOfPresetChange();
  return true;
}

bool IPluginBase::LoadParamBank(const IByteChunk& file)
{
  int32_t nPrograms = 0;
  int32_t currentIdx = 0;
  GetI32(file, kNumProgramsOffset, nPrograms);
  GetI32(file, kCurrentProgramOffset, currentIdx);

  if (nPrograms >= 1)
  {
    const int nParams = NParams();
    const int64_t recordSize = ProgramRecordSize(nParams);
    // Three programs of 10 parameters need 156 + 3 * 96 = 444 bytes; extra bytes at the end are
    // tolerated. Passing this test also means that every record offset below fits an int.
    if (kBankHeaderSize + nPrograms * recordSize > file.Size()) return false;
    // This first pass only checks. No slot or parameter changes until each record has passed, so a
    // bad last program still rejects the whole bank.
    for (int k = 0; k < nPrograms; ++k)
    {
      const int record = static_cast<int>(kBankHeaderSize + k * recordSize);
      if (!HasU32(file, record, kChunkMagic) ||
          !HasU32(file, record + kFxMagicOffset, kProgramParams) ||
          !HasI32(file, record + kVersionOffset, 1) ||
          !HasI32(file, record + kNumParamsOffset, nParams))
        return false;
    }

    // Programs beyond the last slot have nowhere to go and are left out.
    std::vector<float> values;
    for (int k = 0; k < nPrograms && k < NPresets(); ++k)
    {
      const int record = static_cast<int>(kBankHeaderSize + k * recordSize);
      char name[kNameSize + 1] = {};
      GetName(file, record + kNameOffset, name);
      ReadValues(file, record, nParams, values);
      // A slot whose own chunk is damaged cannot be restored; it still takes the program.
      if (!RestorePreset(k)) mCurrentPresetIdx = k;
      // Has to follow RestorePreset, which would otherwise overwrite these values with the slot's
      // old ones. Anything else that an overriding SerializeState keeps for the slot is carried
      // over into its new chunk.
      ApplyNormalizedValues(values);
      IPreset& preset = *mPresets[static_cast<size_t>(k)];
      // Without the flag, a later RestorePreset would treat the slot as unused, rename it and
      // replace its chunk.
      preset.mInitialized = true;
      preset.mChunk.Clear();
      SerializeState(preset.mChunk);
      if (name[0]) preset.SetName(name);
    }
  }

  // An index outside the slots changes nothing here: the last program applied stays current, or
  // the earlier preset if the bank held none.
  RestorePreset(currentIdx);
  InformHostOfPresetChange();
  return true;
}
