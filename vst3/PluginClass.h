#pragma once

#include "InstanceInfo.h"

#include <cstdint>

class IPlugVST3;

// What the product tells the module entry about its one class.
struct PluginClass
{
  const char* name;
  const char* vendor;
  const char* version;
  const char* subCategories;
  uint32_t manufacturerCode;
  uint32_t pluginCode;
};

// Defined once per product (vst3/BrackleFactory.cpp for the effect).
extern const PluginClass kPluginClass;

// Constructs a new product instance, serialised with every other construction in the
// process, holding one reference. Lets the constructor's exception through.
IPlugVST3* MakePlug(const InstanceInfo& info);
