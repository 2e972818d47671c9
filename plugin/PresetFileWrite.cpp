// IPluginBase: writing program (.fxp) and bank (.fxb) files.
#include "IPluginBase.h"
#include "PresetFiles.h"

#include <cstring>

using namespace fxfile;

namespace
{
// Everything up to the name: byte size, form code, format version, plug-in code,
// decimal version and the count field.
void PutHeader(IByteChunk& file, int32_t byteSize, uint32_t form, int32_t formatVersion,
               int32_t uniqueID, int32_t version, int32_t count)
{
  // Seven fields of 4 bytes end at offset 28, where a program continues with its name and a bank
  // with its current program index.
  PutU32(file, kChunkMagic);
  PutI32(file, byteSize);
  PutU32(file, form);
  PutI32(file, formatVersion);
  PutI32(file, uniqueID);
  PutI32(file, version);
  PutI32(file, count);
}

// The length field accounts for the 4 bytes between the plain header sizes and the chunk ones: 56
// to 60 for a program, 156 to 160 for a bank.
void PutLengthAndChunk(IByteChunk& file, const IByteChunk& chunk)
{
  PutI32(file, chunk.Size());
  file.PutChunk(chunk);
}
} // namespace

void IPluginBase::MakePresetFXP(IByteChunk& file) const
{
  file.Clear();
  const int version = GetPluginVersion(true);
  if (DoesStateChunks())
  {
    IByteChunk state;
    // The version must come first, since the loader reads it at the chunk's start to find where
    // the state begins.
    IByteChunk::InitChunkWithVersion(state);
    SerializeState(state);
    PutHeader(file, state.Size() + kProgramChunkHeaderSize, kProgramChunk, 1, mUniqueID, version,
              NParams());
    PutName(file, CurrentPresetName());
    PutLengthAndChunk(file, state);
    return;
  }
  PutHeader(file, 0, kProgramParams, 1, mUniqueID, version, NParams());
  PutName(file, CurrentPresetName());
  // Takes the live parameter values, so edits not yet stored in the slot are saved too.
  // MakeBankFXB reads the slots' chunks instead.
  for (const auto& param : mParamList)
    PutFloat(file, static_cast<float>(param->GetNormalized()));
}

void IPluginBase::MakeBankFXB(IByteChunk& file) const
{
  file.Clear();
  const int version = GetPluginVersion(true);
  // 156 - 28 - 4 = 124 zero bytes, which bring the first program record, or the chunk's length
  // field, to offset 156.
  const uint8_t reserved[kBankHeaderSize - kCurrentProgramOffset - 4] = {};
  if (DoesStateChunks())
  {
    IByteChunk presets;
    IByteChunk::InitChunkWithVersion(presets);
    SerializePresets(presets);
    PutHeader(file, presets.Size() + kBankChunkHeaderSize, kBankChunk, 2, mUniqueID, version,
              NPresets());
    PutI32(file, mCurrentPresetIdx);
    file.PutBytes(reserved, sizeof(reserved));
    PutLengthAndChunk(file, presets);
    return;
  }
  PutHeader(file, 0, kBankParams, 2, mUniqueID, version, NPresets());
  PutI32(file, mCurrentPresetIdx);
  file.PutBytes(reserved, sizeof(reserved));
  for (const auto& preset : mPresets)
  {
    PutHeader(file, 0, kProgramParams, 1, mUniqueID, version, NParams());
    PutName(file, preset->mName);
    for (int i = 0; i < NParams(); ++i)
    {
      double stored = 0.0;
      // Relies on each slot's chunk starting with one 8-byte double per parameter in index order:
      // parameter 3 is at byte 24. An overriding SerializeState must put its own data after these.
      preset->mChunk.Get(&stored, 8 * i);
      PutFloat(file, static_cast<float>(GetParam(i)->ToNormalized(stored)));
    }
  }
}

bool IPluginBase::SavePresetAsFXP(const char* path) const
{
  if (!path || !*path) return false;
  IByteChunk file;
  MakePresetFXP(file);
  return WriteFile(path, file);
}

bool IPluginBase::SaveBankAsFXB(const char* path) const
{
  if (!path || !*path) return false;
  IByteChunk file;
  MakeBankFXB(file);
  return WriteFile(path, file);
}
