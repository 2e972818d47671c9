/*
 * Maps channel counts to VST 3 speaker arrangements, and looks up the count for a given bus of a
 * layout.
 */
#include "SpeakerArrangements.h"

#include "IOConfig.h"

#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg::Vst;

SpeakerArrangement SpeakerArrangementForChannelCount(int nChannels)
{
  switch (nChannels)
  {
  case 1:
    return SpeakerArr::kMono;
  case 2:
    return SpeakerArr::kStereo;
  case 3:
    return SpeakerArr::k30Cine;
  // Four channels mean first-order Ambisonics here, not a quad layout. Counts 4, 9 and 16 are
  // (order + 1) squared for orders 1 to 3.
  case 4:
    return SpeakerArr::kAmbi1stOrderACN;
  case 5:
    return SpeakerArr::k50;
  case 6:
    return SpeakerArr::k51;
  case 7:
    return SpeakerArr::k70Cine;
  case 8:
    return SpeakerArr::k71Music;
  case 9:
    return SpeakerArr::kAmbi2cdOrderACN;
  case 10:
    return SpeakerArr::k71_2;
  case 16:
    return SpeakerArr::kAmbi3rdOrderACN;
  // Covers 0, negative counts, 11 to 15 and anything above 16.
  default:
    return SpeakerArr::kEmpty;
  }
}

SpeakerArrangement GetAPIBusTypeForChannelIOConfig(int, ERoute direction, int busIdx,
                                                   const IOConfig* config)
{
  if (!config) return SpeakerArr::kEmpty;
  return SpeakerArrangementForChannelCount(config->NChannelsOnBus(direction, busIdx));
}
