#pragma once

#include "IByteChunk.h"

#include <cstdint>

// Layout of VST 2 style program (.fxp) and bank (.fxb) files: header integers and codes are
// 32-bit big-endian, parameter values big-endian floats.
namespace fxfile
{
constexpr uint32_t FourCC(const char (&code)[5])
{
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

constexpr uint32_t kChunkMagic = FourCC("CcnK");
constexpr uint32_t kProgramParams = FourCC("FxCk");
constexpr uint32_t kProgramChunk = FourCC("FPCh");
constexpr uint32_t kBankParams = FourCC("FxBk");
constexpr uint32_t kBankChunk = FourCC("FBCh");

constexpr int kNameSize = 28;
constexpr int kMaxNameLength = 27;
constexpr int kProgramHeaderSize = 56;      // up to the parameter values
constexpr int kProgramChunkHeaderSize = 60; // up to the chunk
constexpr int kBankHeaderSize = 156;        // up to the program records
constexpr int kBankChunkHeaderSize = 160;   // up to the chunk
constexpr int kProgramByteSizeOffset = 4;
constexpr int kFxMagicOffset = 8;
constexpr int kVersionOffset = 12;
constexpr int kFxIDOffset = 16;
constexpr int kFxVersionOffset = 20;
constexpr int kNumParamsOffset = 24;
constexpr int kNumProgramsOffset = 24;
constexpr int kCurrentProgramOffset = 28;
constexpr int kNameOffset = 28;

void PutU32(IByteChunk& chunk, uint32_t value);
inline void PutI32(IByteChunk& chunk, int32_t value)
{
  PutU32(chunk, static_cast<uint32_t>(value));
}
void PutFloat(IByteChunk& chunk, float value);
// name cut to kMaxNameLength bytes, zero-padded to kNameSize.
void PutName(IByteChunk& chunk, const char* name);
// Overwrites 4 bytes at pos, which must lie inside the chunk.
void SetU32(IByteChunk& chunk, int pos, uint32_t value);

// -1 when the 4 bytes at pos are not all inside the chunk.
int GetU32(const IByteChunk& chunk, int pos, uint32_t& value);
int GetI32(const IByteChunk& chunk, int pos, int32_t& value);
int GetFloat(const IByteChunk& chunk, int pos, float& value);
// The name field at pos, up to its first zero; -1 when the field is not all inside.
int GetName(const IByteChunk& chunk, int pos, char (&name)[kNameSize + 1]);

// Larger files are not preset files; refusing them keeps a stray path (a device, a huge
// file) from filling memory.
constexpr int kMaxFileSize = 64 << 20;
bool ReadFile(const char* path, IByteChunk& contents);
bool WriteFile(const char* path, const IByteChunk& contents);
} // namespace fxfile
