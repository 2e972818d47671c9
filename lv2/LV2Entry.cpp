// The module's one export, lv2_descriptor, and the descriptor's functions.
#include "IPlugLV2.h"
#include "InlineDisplayExtension.h"
#include "LV2PluginInfo.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// The pointers belong to the host and are used only while Instantiate runs; the inline display
// copies the queue_draw pair.
struct HostFeatures
{
  const LV2_URID_Map* map = nullptr;
  const LV2_Options_Option* options = nullptr;
  const InlineDisplayQueueDraw* queueDraw = nullptr;
};

HostFeatures ReadFeatures(const LV2_Feature* const* features)
{
  HostFeatures host;
  for (int i = 0; features && features[i]; ++i)
  {
    const char* uri = features[i]->URI;
    if (!uri) continue;
    if (std::strcmp(uri, LV2_URID__map) == 0)
      host.map = static_cast<const LV2_URID_Map*>(features[i]->data);
    else if (std::strcmp(uri, LV2_OPTIONS__options) == 0)
      host.options = static_cast<const LV2_Options_Option*>(features[i]->data);
    else if (std::strcmp(uri, kInlineDisplayQueueDrawUri) == 0)
      host.queueDraw = static_cast<const InlineDisplayQueueDraw*>(features[i]->data);
  }
  // A map without its function counts as no map, so later code needs to test one pointer only.
  if (host.map && !host.map->map) host.map = nullptr;
  return host;
}

// bufsz:maxBlockLength from the options, 0 when absent or not a positive atom:Int.
int MaxBlockLength(const HostFeatures& host)
{
  if (!host.options || !host.map) return 0;
  const LV2_URID key = host.map->map(host.map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID intType = host.map->map(host.map->handle, LV2_ATOM__Int);
  // The array ends with an entry whose key is 0 and whose value is null.
  for (const LV2_Options_Option* o = host.options; o->key != 0 || o->value; ++o)
  {
    if (o->key != key || o->context != LV2_OPTIONS_INSTANCE) continue;
    // A malformed entry counts as no announcement, and the 0 makes Setup use its default block
    // size.
    if (o->type != intType || o->size != sizeof(int32_t) || !o->value) return 0;
    const int32_t value = *static_cast<const int32_t*>(o->value);
    return value > 0 ? value : 0;
  }
  return 0;
}

// The handle must come from an IPlugLV2 pointer, as in Instantiate: a cast back from void makes no
// adjustment for another base class.
IPlugLV2* Plug(LV2_Handle handle)
{
  return static_cast<IPlugLV2*>(handle);
}

LV2_Handle Instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
  // The negated comparison catches NaN as well as zero and negative rates.
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return nullptr;
  // urid:map is the one required feature, for the editor's atom ports. A host that gives
  // none (lv2apply passes no feature at all) still gets the audio and the controls; the
  // atom ports then stay unused.
  const HostFeatures host = ReadFeatures(features);
  // An exception must not cross the C interface, so any failure reaches the host as a null handle.
  try
  {
    // Held here so that a failed Setup or an exception frees the instance; release() below hands
    // it to the host, which gives it back through Cleanup.
    std::unique_ptr<IPlugLV2> plug(MakeLV2Plug(InstanceInfo{}));
    if (!plug->Setup(sampleRate, MaxBlockLength(host), MapLV2Urids(host.map, kLV2PluginInfo), kLV2PluginInfo.requestTag))
      return nullptr;
    if (host.queueDraw)
      plug->SetInlineQueueDraw(*host.queueDraw, kLV2PluginInfo.inlineSettleFrames);
    return plug.release();
  }
  catch (...)
  {
    return nullptr;
  }
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* data)
{
  Plug(handle)->ConnectPort(port, data);
}

void Activate(LV2_Handle handle)
{
  Plug(handle)->Activate();
}

void Run(LV2_Handle handle, uint32_t nFrames)
{
  Plug(handle)->Run(nFrames);
}

void Deactivate(LV2_Handle handle)
{
  Plug(handle)->Deactivate();
}

void Cleanup(LV2_Handle handle)
{
  // Also ends the life of the surface RenderInline returned, which is a member of the instance.
  delete Plug(handle);
}

InlineDisplaySurface* RenderInline(LV2_Handle handle, uint32_t width, uint32_t maxHeight)
{
  return Plug(handle)->RenderInline(width, maxHeight);
}

const void* ExtensionData(const char* uri)
{
  // Static because the host keeps the pointer after this call returns.
  static const InlineDisplayInterface inlineDisplay = {RenderInline};
  if (uri && std::strcmp(uri, kInlineDisplayInterfaceUri) == 0) return &inlineDisplay;
  return nullptr;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
  static const LV2_Descriptor descriptor = {
      kLV2PluginInfo.uri, Instantiate, ConnectPort,  Activate, Run,
      Deactivate,         Cleanup,     ExtensionData};
  // Hosts count the index up from 0 until they get null, so this announces a single plug-in.
  return index == 0 ? &descriptor : nullptr;
}
