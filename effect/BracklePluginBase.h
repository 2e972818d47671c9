#pragma once

// The effect is compiled once per plug-in API: the VST 3 module builds it on the VST 3
// binding, the LV2 module on the LV2 binding, the command-line tools and core tests on the
// host-less core binding.
#if defined(BRACKLE_API_VST3)
#include "IPlugVST3.h"
using BracklePluginBase = IPlugVST3;
#elif defined(BRACKLE_API_LV2)
#include "IPlugLV2.h"
using BracklePluginBase = IPlugLV2;
#else
#include "IPlugCore.h"
using BracklePluginBase = IPlugCore;
#endif
