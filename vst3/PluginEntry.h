#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <array>
#include <cstdint>

// Class ID of the product class: four words, each most significant byte first.
std::array<uint8_t, 16> MakeClassID(uint32_t manufacturerCode, uint32_t pluginCode);

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
