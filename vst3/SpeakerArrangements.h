#pragma once

#include "IPlugConstants.h"

#include "pluginterfaces/vst/vsttypes.h"

class IOConfig;

// VST 3 speaker arrangement for a bus of nChannels channels; kEmpty for counts without one.
Steinberg::Vst::SpeakerArrangement SpeakerArrangementForChannelCount(int nChannels);

// The arrangement of bus busIdx of layout config in direction, chosen by its channel count
// alone (configIdx names the layout for callers and does not change the answer).
Steinberg::Vst::SpeakerArrangement GetAPIBusTypeForChannelIOConfig(int configIdx, ERoute direction,
                                                                   int busIdx,
                                                                   const IOConfig* config);
