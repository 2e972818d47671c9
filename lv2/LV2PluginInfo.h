#pragma once

#include "InstanceInfo.h"

class IPlugLV2;

// What the product tells the LV2 module and its description about its one plug-in.
struct LV2PluginInfo
{
  const char* uri;         // never changes once released
  const char* pluginClass; // an lv2core class name, e.g. "DistortionPlugin"
  const char* license;     // URI
  const char* binary;      // module file name inside the bundle
  const char* description; // file name of the plug-in's description
  const char* presets;     // file name of the presets
  const char* uiUri;       // the editor, an X11 UI in its own module
  const char* uiBinary;    // that module's file name inside the bundle
  int messageBytes;        // smallest atom port buffer: one message to or from the editor
  // The editor's one request over the atom ports: an object of type <uri>#<request> on the
  // control port, answered on the notify port by an object of type <uri>#<reply> whose
  // property <uri>#<replyData> is an atom:Vector of atom:Float holding the bytes the
  // product's OnCycleRequest(requestTag) writes. A request with the property
  // <uri>#<fresh> atom:Bool true comes from a newly loaded editor.
  const char* request;
  const char* reply;
  const char* replyData;
  const char* fresh;
  int requestTag;
  // The tag of the page's message that carries the reply's bytes, as the VST 3 editor gets it.
  int replyTag;
  // Frames the inline display's trace spans: silence that long leaves it flat.
  unsigned inlineSettleFrames;
};

// Defined once per product (lv2/BrackleLV2.cpp for the effect).
extern const LV2PluginInfo kLV2PluginInfo;

// Constructs a new product instance, serialised with every other construction in the
// process. Lets the constructor's exception through.
IPlugLV2* MakeLV2Plug(const InstanceInfo& info);
