/*
 * Sets up the audio side of an instance from its Config and supplies the default audio and MIDI
 * behaviour. The constructor parses the channel layouts and sizes the per-channel records and
 * pointer arrays from the resulting totals. By default audio is copied from input to output and
 * MIDI is passed on. The latency value and the optional delay line are kept in step, whichever is
 * set first.
 */
#include "IPlugProcessor.h"

#include "ChannelIOParser.h"

#include <algorithm>
#include <string_view>

IPlugProcessor::IPlugProcessor(const Config& config)
    : mPlugType(config.plugType), mDoesMidiIn(config.doesMidiIn), mDoesMidiOut(config.doesMidiOut),
      mDoesMPE(config.doesMPE), mLatency(config.latency)
{
  int nInChans = 0;
  int nOutChans = 0;
  int nInBuses = 0;
  int nOutBuses = 0;
  ParseChannelIOStr(config.channelIOStr, mIOConfigs, nInChans, nOutChans, nInBuses, nOutBuses);

  const int nChans[2] = {nInChans, nOutChans};
  for (const ERoute direction : {kInput, kOutput})
  {
    const size_t n = static_cast<size_t>(std::max(nChans[direction], 0));
    mProcessingPtrs[direction].assign(n, nullptr);
    mFloatPtrs[direction].assign(n, nullptr);
    mChannelData[direction].resize(n);
    // Each record points at its own slot in the pointer array, so the array is sized first;
    // resizing it later would leave these addresses dangling.
    for (size_t c = 0; c < n; ++c)
      mChannelData[direction][c].mData = &mProcessingPtrs[direction][c];
  }
}

IPlugProcessor::~IPlugProcessor() = default;

int IPlugProcessor::ParseChannelIOStr(const char* text, std::vector<IOConfig>& configs,
                                      int& totalNInChans, int& totalNOutChans, int& totalNInBuses,
                                      int& totalNOutBuses)
{
  ChannelIOTotals totals;
  const int n =
      ChannelIO::Parse(text ? std::string_view(text) : std::string_view(), configs, totals);
  totalNInChans = totals.nInputChannels;
  totalNOutChans = totals.nOutputChannels;
  totalNInBuses = totals.nInputBuses;
  totalNOutBuses = totals.nOutputBuses;
  return n;
}

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  const int nIn = MaxNChannels(kInput);
  const int nOut = MaxNChannels(kOutput);
  const size_t n = static_cast<size_t>(std::max(nFrames, 0));
  for (int c = 0; c < nOut; ++c)
  {
    if (c < nIn)
    {
      // When host and plug-in share one buffer the samples are already in place. Outputs without a
      // matching input are filled with silence, and surplus inputs are ignored.
      if (inputs[c] != outputs[c]) std::copy_n(inputs[c], n, outputs[c]);
    }
    else
      std::fill_n(outputs[c], n, 0.0);
  }
}

void IPlugProcessor::ProcessMidiMsg(const IMidiMsg& msg)
{
  SendMidiMsg(msg);
}

bool IPlugProcessor::SendMidiMsgs(std::span<const IMidiMsg> msgs)
{
  bool allSent = true;
  // The send stands left of && so that the remaining messages still go out after one has failed.
  for (const IMidiMsg& msg : msgs)
    allSent = SendMidiMsg(msg) && allSent;
  return allSent;
}

void IPlugProcessor::SetLatency(int samples)
{
  mLatency = samples;
  // Before InitLatencyDelay has run there is no delay line; it picks up the stored mLatency when
  // it is created.
  if (mLatencyDelay) mLatencyDelay->SetDelayTime(samples);
}

void IPlugProcessor::InitLatencyDelay()
{
  // With no input channels there is nothing to delay, and mLatencyDelay is left as it was.
  if (MaxNChannels(kInput) == 0) return;
  mLatencyDelay =
      std::make_unique<NChanDelayLine<double>>(MaxNChannels(kInput), MaxNChannels(kOutput));
  mLatencyDelay->SetDelayTime(mLatency);
}

double IPlugProcessor::GetSamplesPerBeat() const
{
  const double tempo = mTransportInfo.mTempo;
  // At 48000 Hz and 120 beats per minute this is 48000 * 60 / 120 = 24000 samples. A tempo of zero
  // or less gives 0 instead of a division by zero.
  return tempo > 0.0 ? mSampleRate * 60.0 / tempo : 0.0;
}
