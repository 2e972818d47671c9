/*
 * Implements the host's lifecycle, processing and state calls by passing them to the plug-in core,
 * the processor and controller bases and the SDK's single-component base. initialize sets up the
 * bases, identifies the host and offers its run loop; setupProcessing then stores the setup that
 * each process call reads. Calls that reach plug-in code run inside a try block that turns an
 * exception into kResultFalse.
 */
#include "IPlugVST3.h"

#include "HostIdentification.h"
#include "IPlugVST3State.h"
#include "TextBuffer.h"

#include "pluginterfaces/vst/ivsthostapplication.h"

#include <cmath>

using Steinberg::FUnknown;
using Steinberg::FUnknownPtr;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;
namespace Vst = Steinberg::Vst;

namespace
{
constexpr int kPlugTypeInstrument = 1;
} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config, kAPIVST3), IPlugVST3ProcessorBase(config, *this)
{
  CreateTimer();
}

IPlugVST3::~IPlugVST3()
{
  if (mTimer) mTimer->Stop();
  mRunLoopOffer.Set(nullptr);
}

void IPlugVST3::OfferHostRunLoop(FUnknown* context)
{
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> loop = VST3RunLoop::QueryHostLoop(context);
  if (!loop) return;
  // Withdrawn first because the assignment below destroys any earlier loop, which the offer must
  // not outlive. A context without a run loop returns above and leaves the current offer as it
  // was.
  mRunLoopOffer.Set(nullptr);
  mHostRunLoop = std::make_unique<VST3RunLoop>(loop.get());
  mRunLoopOffer.Set(mHostRunLoop.get());
}

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  try
  {
    if (SingleComponentEffect::initialize(context) != kResultOk) return kResultFalse;
    IPlugVST3ProcessorBase::Initialize(*this);
    IPlugVST3ControllerBase::Initialize(this, *this, parameters,
                                        GetPlugType() == kPlugTypeInstrument, DoesMIDIIn());

    FUnknownPtr<Vst::IHostApplication> app(context);
    // The host is asked for its name only when it still needs identifying and its context offers
    // IHostApplication.
    if (HostNeedsIdentifying(GetHost()) && app)
    {
      Vst::String128 name{};
      if (app->getName(name) == kResultOk)
      {
        // Guarantees a terminator within the 128 units, even if the host filled them all.
        name[127] = 0;
        TextBuffer hostName;
        HostNameFromUTF16(name, hostName, 128);
        SetHost(hostName.Get(), 0);
      }
    }
    OfferHostRunLoop(context);

    // Comes after SetHost, so a name obtained above is already in place when the plug-in reacts to
    // its host.
    OnHostIdentified();
    OnParamReset(kParamSourceReset);
    return kResultOk;
  }
  catch (...)
  {
    // Setup may have stopped halfway, so the run loop offer, the controller base and the SDK base
    // are all taken down again.
    terminate();
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  // The offer goes before the loop it points to, and the controller base before the SDK base it
  // was initialized on.
  mRunLoopOffer.Set(nullptr);
  mHostRunLoop.reset();
  IPlugVST3ControllerBase::Terminate();
  return SingleComponentEffect::terminate();
}

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
  try
  {
    return SetBusArrangements(*this, HostAcceptsEveryBusArrangement(GetHost()), inputs, numIns,
                              outputs, numOuts)
               ? kResultOk
               : kResultFalse;
  }
  catch (...)
  {
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
  try
  {
    OnActivate(state != 0);
    return kResultOk;
  }
  catch (...)
  {
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3::setupProcessing(Vst::ProcessSetup& setup)
{
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultOk) return kResultFalse;
  // A setup the effect cannot run with never reaches it.
  if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0) return kResultFalse;
  // All checks come before the first change, so a refused setup leaves the previous block size,
  // rate and queue as they were.
  if (setup.maxSamplesPerBlock <= 0 || setup.maxSamplesPerBlock > kMaxBlockSize)
    return kResultFalse;
  try
  {
    SetBlockSize(setup.maxSamplesPerBlock);
    processSetup = setup;
    SetSampleRate(setup.sampleRate);
    // The MIDI queue is sized here because this call may allocate, whereas adding messages during
    // process must not.
    ResizeMidiOutputQueue(setup.maxSamplesPerBlock);
    // Reset comes last, when the new block size and sample rate can already be read.
    OnReset();
    return kResultOk;
  }
  catch (...)
  {
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
  if (!state)
  {
    try
    {
      // Only stopping resets the effect; a start changes nothing and succeeds.
      OnReset();
    }
    catch (...)
    {
      return kResultFalse;
    }
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::process(Vst::ProcessData& data)
{
  // Zero-cost on the normal path: the handler tables are only consulted when something throws.
  try
  {
    Process(data, processSetup, audioInputs, audioOutputs, mMidiMsgsFromEditor,
            mMidiMsgsFromProcessor, mSysExDataFromEditor, mSysexBuf);
    return kResultOk;
  }
  catch (...)
  {
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == Vst::kSample32 || symbolicSampleSize == Vst::kSample64
             ? kResultOk
             : kResultFalse;
}

Steinberg::uint32 PLUGIN_API IPlugVST3::getLatencySamples()
{
  // Without the clamp, a latency of -1 would turn into 4294967295 in the unsigned result.
  return static_cast<Steinberg::uint32>(std::max(GetLatency(), 0));
}

Steinberg::uint32 PLUGIN_API IPlugVST3::getTailSamples()
{
  // The plug-in's own marker for an endless tail is translated to the SDK's before the clamp and
  // cast, which are meant for real sample counts.
  if (GetTailSize() == kInfiniteTail) return Vst::kInfiniteTail;
  return static_cast<Steinberg::uint32>(std::max(GetTailSize(), 0));
}

tresult PLUGIN_API IPlugVST3::queryInterface(const Steinberg::TUID queriedIid, void** obj)
{
  // These two interfaces are added by this class, so they are answered here; other IDs go on to
  // the SDK base.
  QUERY_INTERFACE(queriedIid, obj, Vst::IMidiMapping::iid, Vst::IMidiMapping)
  QUERY_INTERFACE(queriedIid, obj, Vst::ChannelContext::IInfoListener::iid,
                  Vst::ChannelContext::IInfoListener)
  return SingleComponentEffect::queryInterface(queriedIid, obj);
}

tresult PLUGIN_API IPlugVST3::getState(Steinberg::IBStream* state)
{
  try
  {
    return IPlugVST3State::GetState(*this, state) ? kResultOk : kResultFalse;
  }
  catch (...)
  {
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3::setState(Steinberg::IBStream* state)
{
  try
  {
    // A false result and an exception look the same to the host: both become kResultFalse.
    return IPlugVST3State::SetState(*this, state) ? kResultOk : kResultFalse;
  }
  catch (...)
  {
    return kResultFalse;
  }
}
