/*
 * Stores state as one run of bytes that is written by appending and read back by position. Writers
 * return the resulting size, and a refused write shows only as an unchanged size. Readers return
 * the next position or -1, so calls can be chained and checked once at the end, provided values
 * are read in the order they were written.
 */
#include "IByteChunk.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Capacity stays a multiple of kGrowth but at least doubles, so that appending in small
// pieces costs linear time rather than one reallocation per step.
void IByteChunk::Reserve(size_t bytes)
{
  if (bytes <= mBytes.capacity()) return;
  const size_t growth = kGrowth;
  const size_t wanted = std::max(bytes, 2 * mBytes.capacity());
  // Rounds up to whole steps: from an empty chunk 10 bytes reserve 4096, and from a capacity of
  // 4096 a request for 9000 reserves 12288.
  mBytes.reserve((wanted + growth - 1) / growth * growth);
}

int IByteChunk::PutBytes(const void* data, int n)
{
  if (n <= 0 || !data) return Size();
  if (static_cast<int64_t>(Size()) + n > INT_MAX) return Size();
  Reserve(mBytes.size() + static_cast<size_t>(n));
  const auto* bytes = static_cast<const uint8_t*>(data);
  mBytes.insert(mBytes.end(), bytes, bytes + n);
  return Size();
}

int IByteChunk::PutStr(const char* text)
{
  const size_t length = text ? std::strlen(text) : 0;
  // Checked for prefix and text together, so that a length is never stored without its text. Null
  // text is stored as length 0.
  if (length > static_cast<size_t>(INT_MAX - 4) ||
      static_cast<int64_t>(Size()) + 4 + static_cast<int64_t>(length) > INT_MAX)
    return Size();
  const int32_t stored = static_cast<int32_t>(length);
  Put(&stored);
  return PutBytes(text, stored);
}

int IByteChunk::GetBytes(void* dest, int n, int pos) const
{
  // The sum is taken in 64 bits because pos + n could overflow an int. On failure dest is left
  // untouched.
  if (pos < 0 || n < 0 || static_cast<int64_t>(pos) + n > Size()) return -1;
  if (n > 0) std::memcpy(dest, mBytes.data() + pos, static_cast<size_t>(n));
  return pos + n;
}

int IByteChunk::GetStr(TextBuffer& str, int pos) const
{
  int32_t length = 0;
  const int textPos = Get(&length, pos);
  if (textPos < 0) return -1;
  if (length <= 0)
  {
    str.Clear();
    return textPos;
  }
  if (static_cast<int64_t>(textPos) + length > Size()) return -1;
  const char* text = reinterpret_cast<const char*>(mBytes.data() + textPos);
  str.Set(std::string(text, strnlen(text, static_cast<size_t>(length))).c_str());
  // Moves by the stored length, not by the text kept: five stored bytes "ab", zero, "cd" give "ab"
  // but still skip all five.
  return textPos + length;
}

void IByteChunk::SetSize(int n)
{
  if (n < 0) n = 0;
  Reserve(static_cast<size_t>(n));
  mBytes.resize(static_cast<size_t>(n));
}

void IByteChunk::InitChunkWithVersion(IByteChunk& chunk)
{
  chunk.Clear();
  const int32_t magic = kVersionMagic;
  const int32_t version = kFrameworkVersion;
  chunk.Put(&magic);
  chunk.Put(&version);
}

int IByteChunk::GetVersionFromChunk(const IByteChunk& chunk, int pos, int* version)
{
  if (pos < 0) return -1;
  int32_t magic = 0;
  // A chunk too short for the magic is treated like one without it, so the caller can go on
  // reading at pos.
  if (chunk.Get(&magic, pos) < 0 || magic != kVersionMagic) return pos;
  int32_t stored = 0;
  const int next = chunk.Get(&stored, pos + 4);
  if (next < 0) return -1;
  if (version) *version = stored;
  return next;
}
