// The LV2 edition's one plug-in: the effect Brackle.
#include "Brackle.h"
#include "LV2PluginInfo.h"

#include <lv2/atom/atom.h>

#include <mutex>

namespace
{
// A scope reply as an atom object with one vector property, in an event of a sequence.
constexpr int kMessageBytes = 4096;
static_assert(kMessageBytes >= Brackle::kScopeReplySize + sizeof(LV2_Atom_Sequence) +
                                   sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object) +
                                   sizeof(LV2_Atom_Property_Body) + sizeof(LV2_Atom_Vector),
              "the atom ports must hold one scope reply");
} // namespace

const LV2PluginInfo kLV2PluginInfo = {
    "urn:ombrel:brackle",
    "DistortionPlugin",
    "https://spdx.org/licenses/GPL-3.0-or-later",
    "BRACKLE.so",
    "brackle.ttl",
    "presets.ttl",
    "urn:ombrel:brackle#ui",
    "BRACKLE_ui.so",
    kMessageBytes,
    "ScopeRequest",
    "ScopeReply",
    "scopeData",
    "scopeFresh",
    kMsgTagScopeRequest,
    kMsgTagScopeData,
    Brackle::kScopeSize / 2,
};

IPlugLV2* MakeLV2Plug(const InstanceInfo& info)
{
  static std::mutex creationMutex;
  const std::lock_guard<std::mutex> lock(creationMutex);
  return new Brackle(info);
}
