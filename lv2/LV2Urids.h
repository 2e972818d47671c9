#pragma once

#include <lv2/urid/urid.h>

#include <cstdint>

// The host's URIDs an instance needs, mapped at instantiation; all 0 without urid:map,
// and then the atom ports stay unused.
struct LV2Urids
{
  uint32_t sequence = 0;
  uint32_t object = 0;
  uint32_t vector = 0;
  uint32_t floatType = 0;
  uint32_t boolType = 0;
  uint32_t request = 0;   // the editor's request object
  uint32_t reply = 0;     // the reply object
  uint32_t replyData = 0; // key of the reply's float vector
  uint32_t fresh = 0;     // key of the request's flag of a newly loaded editor
  uint32_t eventTransfer = 0; // the port protocol of atom messages between UI and plug-in
};

struct LV2PluginInfo;

// Every URID above through the host's map; all 0 when map is null.
LV2Urids MapLV2Urids(const LV2_URID_Map* map, const LV2PluginInfo& info);
