#pragma once

#include "TextBuffer.h"

#include <cstdint>
#include <type_traits>
#include <vector>

// Growable byte array for saved state and presets. Values are stored in native byte order
// with nothing between them. Readers take a byte position and return the position after
// what they read, or -1; a negative position is passed on as -1 without reading.
class IByteChunk
{
public:
  static constexpr int kGrowth = 4096;
  static constexpr int kVersionMagic = 0x70666674;
  static constexpr int kFrameworkVersion = 0x00010000;

  // n < 0 or a chunk that would outgrow int positions appends nothing.
  int PutBytes(const void* data, int n);
  template <typename T> int Put(const T* value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(value, static_cast<int>(sizeof(T)));
  }
  // int32 length, then the bytes without a terminating zero.
  int PutStr(const char* text);
  int PutChunk(const IByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

  int GetBytes(void* dest, int n, int pos) const;
  template <typename T> int Get(T* value, int pos) const
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(value, static_cast<int>(sizeof(T)), pos);
  }
  // A stored length of 0 or less gives "" and the position after the length, so a reader
  // never moves backwards. A length running past the end fails and leaves str unchanged.
  // The text is cut at its first zero byte.
  int GetStr(TextBuffer& str, int pos) const;

  void Clear() { mBytes.clear(); }
  int Size() const { return static_cast<int>(mBytes.size()); }
  // New bytes are zero.
  void SetSize(int n);
  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }

  bool operator==(const IByteChunk& other) const { return mBytes == other.mBytes; }

  // Empties chunk and writes the magic and the framework version.
  static void InitChunkWithVersion(IByteChunk& chunk);
  // After a magic at pos: the version (when version is not null) and pos + 8, or -1 when the
  // version is missing. Without the magic: pos unchanged.
  static int GetVersionFromChunk(const IByteChunk& chunk, int pos, int* version = nullptr);

private:
  void Reserve(size_t bytes);
  std::vector<uint8_t> mBytes;
};
