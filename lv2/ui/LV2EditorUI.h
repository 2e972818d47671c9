#pragma once

#include "HostEchoFilter.h"
#include "ILV2EditorHost.h"
#include "IPlugLV2.h"
#include "LV2PluginInfo.h"
#include "LV2Urids.h"
#include "PolledRunLoop.h"
#include "RunLoopRegistry.h"

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>

// What the UI's host gives at instantiation.
struct LV2UIHost
{
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  void* parent = nullptr; // the host's X11 window
  const LV2_URID_Map* map = nullptr;
  const LV2UI_Resize* resize = nullptr;
  const LV2UI_Touch* touch = nullptr;
};

// The editor as an LV2 X11 UI: a product instance on the LV2 binding is the editor's
// delegate, as the plug-in object is in the VST 3 edition, and opens the same web view in the
// host's window. The host's idle calls drive a run loop of the UI's own, offered to the
// framework, so the web view's socket and timers are serviced there and never block. Values
// and messages travel only through the ports: control ports in plain units, the page's
// request as an atom message on the control port, the plug-in's reply from the notify port.
// UI thread only.
class LV2EditorUI final : private ILV2EditorHost
{
public:
  // Throws when the instance cannot be made; Widget() is null when no editor could open.
  LV2EditorUI(const LV2UIHost& host, const LV2PluginInfo& info);
  ~LV2EditorUI();
  LV2EditorUI(const LV2EditorUI&) = delete;
  LV2EditorUI& operator=(const LV2EditorUI&) = delete;

  // The editor's X11 window, a child of the host's.
  void* Widget() const { return mWidget; }

  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
  // One turn of the run loop; never waits.
  void Idle() { mLoop.ServiceOnce(0); }

private:
  void BeginEdit(int paramIdx) override;
  void PerformEdit(int paramIdx, float plainValue) override;
  void EndEdit(int paramIdx) override;
  void SendRequest(bool fresh) override;
  void Touch(int paramIdx, bool grabbed);
  void TakeReply(const void* atom, uint32_t size);

  LV2UIHost mHost;
  const LV2PluginInfo& mInfo;
  LV2Urids mUrids;
  // Declared in this order so the instance (and its web view) leaves the loop before the
  // offer is withdrawn and the loop goes away.
  PolledRunLoop mLoop;
  RunLoopOffer mLoopOffer;
  std::unique_ptr<IPlugLV2> mPlug;
  HostEchoFilter mEchoes{0};
  void* mWidget = nullptr;
};
