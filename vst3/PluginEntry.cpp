/*
 * Publishes the product's single class to the host. GetPluginFactory registers ClassInfo together
 * with createInstance, which the factory uses to build instances through MakePlug. The class ID
 * comes from two fixed words and the two product codes.
 */
#include "PluginEntry.h"

#include "CPluginFactory.h"
#include "IPlugVST3.h"
#include "PluginClass.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstring>

using namespace Steinberg;

namespace
{
constexpr uint32_t kClassIDWord0 = 0xF2AEE70D;
constexpr uint32_t kClassIDWord1 = 0x00DE4F4E;
constexpr const char* kSDKVersionText = "VST 3.8.1";

void PutWord(uint8_t* bytes, uint32_t word)
{
  // Most significant byte first on every machine: 0xF2AEE70D is stored as F2 AE E7 0D.
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(word >> (24 - 8 * i));
}

const PClassInfo2& ClassInfo()
{
  static const PClassInfo2 info = []
  {
    const std::array<uint8_t, 16> id =
        MakeClassID(kPluginClass.manufacturerCode, kPluginClass.pluginCode);
    TUID cid;
    std::memcpy(cid, id.data(), sizeof(TUID));
    return PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, kPluginClass.name,
                       Vst::kSimpleModeSupported, kPluginClass.subCategories, "",
                       kPluginClass.version, kSDKVersionText);
  }();
  return info;
}

FUnknown* createInstance(void*)
{
  IPlugVST3* plug = MakePlug(InstanceInfo{});
  // Naming one interface picks a single FUnknown base for the conversion. The reference MakePlug
  // returned passes to the caller.
  return static_cast<Vst::IAudioProcessor*>(plug);
}
} // namespace

// Hosts look up saved plug-ins by this ID, so changing a word or their order makes it a different
// class.
std::array<uint8_t, 16> MakeClassID(uint32_t manufacturerCode, uint32_t pluginCode)
{
  std::array<uint8_t, 16> id{};
  PutWord(id.data(), kClassIDWord0);
  PutWord(id.data() + 4, kClassIDWord1);
  PutWord(id.data() + 8, manufacturerCode);
  PutWord(id.data() + 12, pluginCode);
  return id;
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
  if (gPluginFactory)
  {
    gPluginFactory->addRef();
    return gPluginFactory;
  }
  try
  {
    static const PFactoryInfo factoryInfo(kPluginClass.vendor, "", "", PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory(factoryInfo);
    factory->registerClass(ClassInfo(), createInstance);
    // Set only after registration succeeds, so a throw leaves it null and the next call tries
    // again.
    gPluginFactory = factory;
    return factory;
  }
  catch (...)
  {
    return nullptr;
  }
}
