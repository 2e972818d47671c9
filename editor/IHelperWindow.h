#pragma once

#include <memory>

// The platform view that holds the web view inside the host's window while the editor is
// open. UI thread only.
class IHelperWindow
{
public:
  virtual ~IHelperWindow() = default;
  // The platform handle handed to the web view and returned to the host.
  virtual void* GetHandle() const = 0;
  virtual void AttachToParent(void* parent) = 0;
  virtual void SetFrame(int width, int height) = 0;
};

// Provided by the same platform library as CreateWebViewImpl.
std::unique_ptr<IHelperWindow> CreateHelperWindow(int width, int height);
