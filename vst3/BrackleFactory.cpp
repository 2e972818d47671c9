// The module's one class: the effect Brackle.
#include "Brackle.h"
#include "PluginClass.h"

#include <mutex>

const PluginClass kPluginClass = {
    "BRACKLE",  "ombrel", "1.0.0", "Fx",
    0x4F6D6272, // 'Ombr'
    0x42726B6C, // 'Brkl'
};

IPlugVST3* MakePlug(const InstanceInfo& info)
{
  static std::mutex creationMutex;
  const std::lock_guard<std::mutex> lock(creationMutex);
  return new Brackle(info);
}
