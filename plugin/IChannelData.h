#pragma once

#include "TextBuffer.h"

#include <vector>

// One channel of one direction. THost is the host's single-precision sample type, TProc
// the processing type. Only the processor that owns it touches the record.
template <typename THost = float, typename TProc = double> struct IChannelData
{
  static constexpr int kMaxLabelLength = 32;

  bool mConnected = false;
  // Entry of the direction's processing pointer array through which ProcessBlock sees
  // this channel.
  TProc** mData = nullptr;
  // Host single-precision buffer: an output's destination after processing; for an input,
  // the samples converted into mScratchBuf before processing.
  THost* mIncomingData = nullptr;
  // Host processing-precision buffer used in place; null when none is attached.
  TProc* mHostData = nullptr;
  // Exactly block-size samples; sized only outside processing.
  std::vector<TProc> mScratchBuf;
  TextBuffer mLabel;

  TProc* Scratch() { return mScratchBuf.empty() ? nullptr : mScratchBuf.data(); }
  void Detach()
  {
    mIncomingData = nullptr;
    mHostData = nullptr;
  }
};
