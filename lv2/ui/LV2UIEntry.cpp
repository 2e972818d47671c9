// The UI module's one export, lv2ui_descriptor, and the descriptor's functions.
#include "LV2EditorUI.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>

namespace
{
// Picks the known features out of an array that ends in a null pointer; a null array counts as
// empty. A feature the host does not give leaves its field null: Instantiate refuses to go on
// without the window or the map, while the editor does without resize and touch.
LV2UIHost ReadFeatures(LV2UI_Write_Function write, LV2UI_Controller controller,
                       const LV2_Feature* const* features)
{
  LV2UIHost host;
  host.write = write;
  host.controller = controller;
  for (int i = 0; features && features[i]; ++i)
  {
    const char* uri = features[i]->URI;
    void* data = features[i]->data;
    if (!uri) continue;
    if (std::strcmp(uri, LV2_UI__parent) == 0)
      host.parent = data;
    else if (std::strcmp(uri, LV2_URID__map) == 0)
      host.map = static_cast<const LV2_URID_Map*>(data);
    else if (std::strcmp(uri, LV2_UI__resize) == 0)
      host.resize = static_cast<const LV2UI_Resize*>(data);
    else if (std::strcmp(uri, LV2_UI__touch) == 0)
      host.touch = static_cast<const LV2UI_Touch*>(data);
  }
  return host;
}

LV2EditorUI* UI(LV2UI_Handle handle)
{
  return static_cast<LV2EditorUI*>(handle);
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features)
{
  // One module may be asked about several plug-ins, so another plug-in's URI is turned down before
  // anything is made.
  if (!pluginUri || std::strcmp(pluginUri, kLV2PluginInfo.uri) != 0 || !widget) return nullptr;
  const LV2UIHost host = ReadFeatures(write, controller, features);
  // An X11 UI needs the host's window, and the request needs mapped URIDs.
  if (!host.parent || !host.map || !host.map->map) return nullptr;
  try
  {
    auto ui = std::make_unique<LV2EditorUI>(host, kLV2PluginInfo);
    // The unique_ptr destroys the editor on this return, so the host gets no handle to clean up.
    if (!ui->Widget()) return nullptr;
    *widget = ui->Widget();
    // From here the host owns the editor, until it passes the handle to Cleanup.
    return ui.release();
  }
  catch (...)
  {
    // The caller is a C interface, so no exception may leave; a failed construction is reported as
    // null.
    return nullptr;
  }
}

void Cleanup(LV2UI_Handle handle)
{
  delete UI(handle);
}

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
  // An exception ends here, and the host is not told that the event was dropped.
  try
  {
    UI(handle)->PortEvent(port, size, format, buffer);
  }
  catch (...)
  {
  }
}

int Idle(LV2UI_Handle handle)
{
  try
  {
    UI(handle)->Idle();
  }
  catch (...)
  {
  }
  // Zero says the UI is still open; any other value would tell the host that it has closed.
  return 0;
}

const void* ExtensionData(const char* uri)
{
  // Static, because the host keeps using the returned pointer after the call.
  static const LV2UI_Idle_Interface idle = {Idle};
  if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idle;
  return nullptr;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
  static const LV2UI_Descriptor descriptor = {kLV2PluginInfo.uiUri, Instantiate, Cleanup,
                                              PortEvent, ExtensionData};
  // Hosts count up from 0 until they get null, so this ends the list after one UI.
  return index == 0 ? &descriptor : nullptr;
}
