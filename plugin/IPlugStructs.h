#pragma once

#include <cstdint>

// One short MIDI message, copied by value.
struct IMidiMsg
{
  int mOffset = 0;
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;
};

// One system-exclusive message by reference; the bytes are not owned.
struct ISysEx
{
  int mOffset = 0;
  int mSize = 0;
  const uint8_t* mData = nullptr;
};

// One system-exclusive message by value, for the queues between threads.
struct SysExData
{
  static constexpr int kMaxBytes = 512;
  int mOffset = 0;
  int mSize = 0;
  uint8_t mData[kMaxBytes] = {};
};

// One key event: Windows-style virtual-key number (0 for none), up to 4 bytes of UTF-8.
struct IKeyPress
{
  int VK = 0;
  char utf8[5] = {};
  bool S = false;
  bool C = false;
  bool A = false;
};
