/*
 * Asks the host for the numbers of the URIs the editor link uses: LV2's atom names as they are,
 * the product's own names appended to the plug-in's URI after a #.
 */
#include "LV2Urids.h"

#include "LV2PluginInfo.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <string>

LV2Urids MapLV2Urids(const LV2_URID_Map* map, const LV2PluginInfo& info)
{
  LV2Urids urids;
  if (!map || !map->map) return urids;
  // Builds strings, so mapping belongs at instantiation and not on the audio thread.
  const auto urid = [map](const std::string& uri) { return map->map(map->handle, uri.c_str()); };
  const std::string own = std::string(info.uri) + "#";
  urids.sequence = urid(LV2_ATOM__Sequence);
  urids.object = urid(LV2_ATOM__Object);
  urids.vector = urid(LV2_ATOM__Vector);
  urids.floatType = urid(LV2_ATOM__Float);
  urids.boolType = urid(LV2_ATOM__Bool);
  urids.request = urid(own + info.request);
  urids.reply = urid(own + info.reply);
  urids.replyData = urid(own + info.replyData);
  urids.fresh = urid(own + info.fresh);
  urids.eventTransfer = urid(LV2_ATOM__eventTransfer);
  return urids;
}
