// Buffer attachment and block dispatch of IPlugProcessor. Everything here runs on the audio
// thread except SetBlockSize and InitLatencyDelay, and nothing here allocates or locks.
#include "IPlugProcessor.h"

#include <algorithm>
#include <type_traits>

namespace
{
template <typename T>
void AttachHostPointers(std::vector<IChannelData<float, double>>& channels, int first, int end,
                        T** ppData)
{
  int next = 0;
  for (int c = first; c < end; ++c)
  {
    IChannelData<float, double>& channel = channels[static_cast<size_t>(c)];
    if (!channel.mConnected) continue;
    T* host = ppData ? ppData[next] : nullptr;
    ++next;
    channel.Detach();
    if constexpr (std::is_same_v<T, double>)
    {
      channel.mHostData = host;
      *channel.mData = host ? host : channel.Scratch();
    }
    else
    {
      channel.mIncomingData = host;
      *channel.mData = channel.Scratch();
    }
  }
}
} // namespace

void IPlugProcessor::AttachBuffers(ERoute direction, int idx, int n, double** ppData)
{
  AttachHostPointers(mChannelData[direction], std::max(idx, 0), RangeEnd(direction, idx, n),
                     ppData);
}

// The conversion of single-precision inputs happens piece by piece in the dispatch, because
// a scratch buffer holds one block size of samples and the host may deliver more.
void IPlugProcessor::AttachBuffers(ERoute direction, int idx, int n, float** ppData,
                                   int /*nFrames*/)
{
  AttachHostPointers(mChannelData[direction], std::max(idx, 0), RangeEnd(direction, idx, n),
                     ppData);
}

void IPlugProcessor::ProcessBuffers(double, int nFrames)
{
  Dispatch(EDispatch::kProcess, nFrames, false);
}

void IPlugProcessor::ProcessBuffers(float, int nFrames)
{
  Dispatch(EDispatch::kProcess, nFrames, true);
}

void IPlugProcessor::PassThroughBuffers(double, int nFrames)
{
  Dispatch(EDispatch::kPassThrough, nFrames, false);
}

void IPlugProcessor::PassThroughBuffers(float, int nFrames)
{
  Dispatch(EDispatch::kPassThrough, nFrames, true);
}

void IPlugProcessor::ProcessBuffersAccumulating(int nFrames)
{
  Dispatch(EDispatch::kAccumulate, nFrames, true);
}

template <typename S>
void IPlugProcessor::ProcessHostBlock(S** inputs, int nInputsConnected, S** outputs, int nFrames)
{
  SetChannelConnections(kInput, 0, MaxNChannels(kInput), false);
  SetChannelConnections(kInput, 0, nInputsConnected, true);
  SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), true);
  if constexpr (std::is_same_v<S, double>)
  {
    AttachBuffers(kInput, 0, nInputsConnected, inputs);
    AttachBuffers(kOutput, 0, MaxNChannels(kOutput), outputs);
  }
  else
  {
    AttachBuffers(kInput, 0, nInputsConnected, inputs, nFrames);
    AttachBuffers(kOutput, 0, MaxNChannels(kOutput), outputs, nFrames);
  }
  if (GetBypassed())
    PassThroughBuffers(S{}, nFrames);
  else
    ProcessBuffers(S{}, nFrames);
}

template void IPlugProcessor::ProcessHostBlock<float>(float**, int, float**, int);
template void IPlugProcessor::ProcessHostBlock<double>(double**, int, double**, int);

void IPlugProcessor::ZeroScratchBuffers()
{
  for (const ERoute direction : {kInput, kOutput})
    for (ChannelData& channel : mChannelData[direction])
      std::fill(channel.mScratchBuf.begin(), channel.mScratchBuf.end(), 0.0);
}

void IPlugProcessor::SetBlockSize(int blockSize)
{
  blockSize = std::max(blockSize, 0);
  if (blockSize == mBlockSize) return;
  for (const ERoute direction : {kInput, kOutput})
    for (ChannelData& channel : mChannelData[direction])
    {
      channel.mScratchBuf.assign(static_cast<size_t>(blockSize), 0.0);
      if (!channel.mHostData) *channel.mData = channel.Scratch();
    }
  mBlockSize = blockSize;
}

double** IPlugProcessor::ProcessingArray(ERoute direction)
{
  return mProcessingPtrs[direction].empty() ? nullptr : mProcessingPtrs[direction].data();
}

// A block longer than the block size runs as consecutive pieces of at most the block size,
// so every scratch buffer suffices. A block of 0 frames still reaches ProcessBlock once.
// The host's buffers are released even when ProcessBlock throws, so no record keeps a
// pointer into a block the host has taken back.
void IPlugProcessor::Dispatch(EDispatch mode, int nFrames, bool hostFloat)
{
  struct Release
  {
    IPlugProcessor& processor;
    ~Release() { processor.ReleaseHostBuffers(); }
  } release{*this};
  nFrames = std::max(nFrames, 0);
  if (nFrames > 0 && mBlockSize <= 0)
  {
    SilenceHostOutputs(mode, nFrames);
    return;
  }
  const bool tryFloat =
      hostFloat && mode == EDispatch::kProcess && mLatency == 0 && HostBuffersAreFloat();
  int offset = 0;
  do
  {
    const int n = std::min(nFrames - offset, mBlockSize);
    if (!tryFloat || n == 0 || !RunFloatPiece(offset, n))
    {
      PreparePiece(offset, n);
      RunPiece(mode, n);
      // The double form leaves the outputs where ProcessBlock wrote them.
      if (hostFloat) FinishPiece(mode, offset, n);
    }
    offset += n;
  } while (offset < nFrames);
}

bool IPlugProcessor::HostBuffersAreFloat() const
{
  for (const ERoute direction : {kInput, kOutput})
    for (const ChannelData& channel : mChannelData[direction])
      if (channel.mConnected && (!channel.mIncomingData || channel.mHostData)) return false;
  return true;
}

bool IPlugProcessor::RunFloatPiece(int offset, int nFrames)
{
  float** arrays[2] = {nullptr, nullptr};
  for (const ERoute direction : {kInput, kOutput})
  {
    std::vector<float*>& ptrs = mFloatPtrs[direction];
    const std::vector<ChannelData>& channels = mChannelData[direction];
    for (size_t c = 0; c < channels.size(); ++c)
      ptrs[c] = channels[c].mConnected ? channels[c].mIncomingData + offset : nullptr;
    if (!ptrs.empty()) arrays[direction] = ptrs.data();
  }
  return ProcessBlockFloat(arrays[kInput], arrays[kOutput], nFrames);
}

void IPlugProcessor::PreparePiece(int offset, int nFrames)
{
  for (ChannelData& channel : mChannelData[kInput])
  {
    if (channel.mConnected && channel.mHostData)
    {
      *channel.mData = channel.mHostData + offset;
      continue;
    }
    double* scratch = channel.Scratch();
    *channel.mData = scratch;
    if (!channel.mConnected) continue;
    if (channel.mIncomingData)
      mConverters.widen(channel.mIncomingData + offset, scratch, nFrames);
    else
      std::fill_n(scratch, nFrames, 0.0); // connected but not supplied: silence
  }
  for (ChannelData& channel : mChannelData[kOutput])
    *channel.mData =
        channel.mConnected && channel.mHostData ? channel.mHostData + offset : channel.Scratch();
}

void IPlugProcessor::RunPiece(EDispatch mode, int nFrames)
{
  double** inputs = ProcessingArray(kInput);
  double** outputs = ProcessingArray(kOutput);
  if (mode != EDispatch::kPassThrough)
  {
    ProcessBlock(inputs, outputs, nFrames);
    return;
  }
  if (mLatency == 0 || !mLatencyDelay)
  {
    IPlugProcessor::ProcessBlock(inputs, outputs, nFrames);
    return;
  }
  mLatencyDelay->ProcessBlock(inputs, outputs, nFrames);
  // Outputs without a matching input would otherwise keep whatever the host left there.
  for (int c = MaxNChannels(kInput); c < MaxNChannels(kOutput); ++c)
    std::fill_n(outputs[c], nFrames, 0.0);
}

void IPlugProcessor::FinishPiece(EDispatch mode, int offset, int nFrames)
{
  for (ChannelData& channel : mChannelData[kOutput])
  {
    if (!channel.mConnected || !channel.mIncomingData) continue;
    const double* processed = *channel.mData;
    float* host = channel.mIncomingData + offset;
    if (mode == EDispatch::kAccumulate)
      mConverters.narrowAdd(processed, host, nFrames);
    else
      mConverters.narrow(processed, host, nFrames);
  }
}

// Without a block size there is no scratch storage to process in: the block is silent.
void IPlugProcessor::SilenceHostOutputs(EDispatch mode, int nFrames)
{
  for (ChannelData& channel : mChannelData[kOutput])
  {
    if (!channel.mConnected) continue;
    if (channel.mHostData)
      std::fill_n(channel.mHostData, nFrames, 0.0);
    else if (channel.mIncomingData && mode != EDispatch::kAccumulate)
      std::fill_n(channel.mIncomingData, nFrames, 0.0f);
  }
}

// Host buffers are borrowed for one block only.
void IPlugProcessor::ReleaseHostBuffers()
{
  for (const ERoute direction : {kInput, kOutput})
    for (ChannelData& channel : mChannelData[direction])
    {
      channel.Detach();
      *channel.mData = channel.Scratch();
    }
}
