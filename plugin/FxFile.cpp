/*
 * Builds and reads the big-endian numbers and fixed-size names of preset files, and moves whole
 * chunks to and from disk. The Put functions append, while SetU32 overwrites bytes already
 * present. The Get functions return the position reported by GetBytes, negative on failure, which
 * callers must check before reading on.
 */
#include "PresetFiles.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace fxfile
{
void PutU32(IByteChunk& chunk, uint32_t value)
{
  // Shifting makes the byte order independent of the processor: 0x01020304 is stored as 01 02 03
  // 04.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  chunk.PutBytes(bytes, 4);
}

void PutFloat(IByteChunk& chunk, float value)
{
  PutU32(chunk, std::bit_cast<uint32_t>(value));
}

void PutName(IByteChunk& chunk, const char* name)
{
  // Zero-filled, so the rest of a short name, or the whole field for a null name, is written as
  // zeros.
  char field[kNameSize] = {};
  if (name) std::memcpy(field, name, strnlen(name, kMaxNameLength));
  chunk.PutBytes(field, kNameSize);
}

void SetU32(IByteChunk& chunk, int pos, uint32_t value)
{
  // Never grows the chunk: a position whose four bytes do not all lie inside it is ignored.
  if (pos < 0 || pos + 4 > chunk.Size()) return;
  uint8_t* bytes = chunk.GetData() + pos;
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

int GetU32(const IByteChunk& chunk, int pos, uint32_t& value)
{
  uint8_t bytes[4];
  const int next = chunk.GetBytes(bytes, 4, pos);
  if (next < 0) return -1;
  value = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
          static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
  return next;
}

int GetI32(const IByteChunk& chunk, int pos, int32_t& value)
{
  uint32_t bits = 0;
  const int next = GetU32(chunk, pos, bits);
  // On failure the caller's value keeps what it held.
  if (next >= 0) value = static_cast<int32_t>(bits);
  return next;
}

int GetFloat(const IByteChunk& chunk, int pos, float& value)
{
  uint32_t bits = 0;
  const int next = GetU32(chunk, pos, bits);
  if (next >= 0) value = std::bit_cast<float>(bits);
  return next;
}

int GetName(const IByteChunk& chunk, int pos, char (&name)[kNameSize + 1])
{
  char field[kNameSize];
  const int next = chunk.GetBytes(field, kNameSize, pos);
  if (next < 0) return -1;
  // A stored name may fill the field without a terminator; name has one extra character to hold
  // it.
  const size_t length = strnlen(field, kNameSize);
  std::memcpy(name, field, length);
  name[length] = '\0';
  return next;
}

bool ReadFile(const char* path, IByteChunk& contents)
{
  contents.Clear();
  if (!path || !*path) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  uint8_t buffer[4096];
  bool ok = true;
  while (ok)
  {
    const size_t n = std::fread(buffer, 1, sizeof(buffer), file);
    if (n == 0) break;
    // Summed as long long so the size check cannot overflow an int. On failure contents keeps the
    // blocks read so far.
    if (static_cast<long long>(contents.Size()) + static_cast<long long>(n) > kMaxFileSize)
      ok = false;
    else
      contents.PutBytes(buffer, static_cast<int>(n));
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before fclose.
  ok = ok && !std::ferror(file);
  std::fclose(file);
  return ok;
}

bool WriteFile(const char* path, const IByteChunk& contents)
{
  if (!path || !*path) return false;
  // Empties an existing file at once, so a failed write does not leave the old contents behind.
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const size_t size = static_cast<size_t>(contents.Size());
  bool ok = size == 0 || std::fwrite(contents.GetData(), 1, size, file) == size;
  // fclose flushes buffered data and can still fail, so its result counts. It stands first so that
  // the file is closed even after a short write.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}
} // namespace fxfile
