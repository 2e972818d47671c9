#pragma once

// The far end of an instance that presents the editor as an LV2 UI: the UI's host, reached
// only through the port protocol (the plug-in may run in another process). The instance
// sends the page's gestures here instead of to a host of its own. UI thread only.
class ILV2EditorHost
{
public:
  // One gesture on a control: begin, any number of plain values, end.
  virtual void BeginEdit(int paramIdx) = 0;
  virtual void PerformEdit(int paramIdx, float plainValue) = 0;
  virtual void EndEdit(int paramIdx) = 0;
  // The page's request for the plug-in's next reply; fresh for a newly loaded page's first.
  virtual void SendRequest(bool fresh) = 0;

protected:
  ~ILV2EditorHost() = default;
};
