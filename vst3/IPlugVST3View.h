#pragma once

#include "HostIdentification.h"
#include "IPlugStructs.h"
#include "RunLoopRegistry.h"
#include "VST3RunLoop.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

#include <cstring>
#include <memory>

// Key events of the host as the editor delegate's key records.
IKeyPress TranslateVST3KeyMessage(Steinberg::char16 key, Steinberg::int16 keyCode,
                                  Steinberg::int16 modifiers);
// VST 3 virtual key codes to Windows-style virtual-key numbers.
int VST3KeyCodeToVK(Steinberg::int16 keyCode, char ascii);

// The editor view the host embeds into its X11 window. A thin adapter: size and resize
// answers come from the owner's configuration, the host's parent window goes to the owner's
// OpenWindow, keys become IKeyPress records. The host frame's run loop is offered to the
// framework while the view has a frame, so the web view's socket and the timers are
// serviced on the host's UI thread. Holds one reference to its owner.
template <class Plug>
class IPlugVST3View final : public Steinberg::CPluginView,
                            public Steinberg::IPlugViewContentScaleSupport
{
public:
  using tresult = Steinberg::tresult;

  explicit IPlugVST3View(Plug& owner) : mOwner(owner)
  {
    mOwner.addRef();
    mOwner.SetEditorView(this, nullptr);
  }

  ~IPlugVST3View() override
  {
    mRunLoopOffer.Set(nullptr);
    mRunLoop.reset();
    if (mOwner.GetEditorView() == this) mOwner.SetEditorView(nullptr, nullptr);
    mOwner.release();
  }

  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
  {
    QUERY_INTERFACE(iid, obj, Steinberg::IPlugViewContentScaleSupport::iid,
                    Steinberg::IPlugViewContentScaleSupport)
    QUERY_INTERFACE(iid, obj, Steinberg::IPlugView::iid, Steinberg::IPlugView)
    return CPluginView::queryInterface(iid, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return CPluginView::addRef(); }
  Steinberg::uint32 PLUGIN_API release() override { return CPluginView::release(); }

  tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override
  {
    return mOwner.HasUI() && IsOurPlatform(type) ? Steinberg::kResultTrue : Steinberg::kResultFalse;
  }

  tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override
  {
    if (!mOwner.HasUI() || !IsOurPlatform(type)) return Steinberg::kResultFalse;
    try
    {
      mOwner.OpenWindow(parent);
      return Steinberg::kResultTrue;
    }
    catch (...)
    {
      return Steinberg::kResultFalse;
    }
  }

  tresult PLUGIN_API removed() override
  {
    tresult result = Steinberg::kResultTrue;
    try
    {
      if (mOwner.HasUI()) mOwner.CloseWindow();
    }
    catch (...)
    {
      result = Steinberg::kResultFalse;
    }
    // The host's window goes away whatever happened above.
    CPluginView::removed();
    return result;
  }

  tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                               Steinberg::int16 modifiers) override
  {
    try
    {
      IKeyPress press;
      if (!TranslateForHost(key, keyCode, modifiers, press)) return Steinberg::kResultFalse;
      return mOwner.OnKeyDown(press) ? Steinberg::kResultTrue : Steinberg::kResultFalse;
    }
    catch (...)
    {
      return Steinberg::kResultFalse;
    }
  }

  tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                             Steinberg::int16 modifiers) override
  {
    try
    {
      IKeyPress press;
      if (!TranslateForHost(key, keyCode, modifiers, press)) return Steinberg::kResultFalse;
      return mOwner.OnKeyUp(press) ? Steinberg::kResultTrue : Steinberg::kResultFalse;
    }
    catch (...)
    {
      return Steinberg::kResultFalse;
    }
  }

  tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override
  {
    if (!mOwner.HasUI() || !size) return Steinberg::kResultFalse;
    *size = Steinberg::ViewRect(0, 0, mOwner.GetEditorWidth(), mOwner.GetEditorHeight());
    return Steinberg::kResultTrue;
  }

  tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override
  {
    if (!newSize || !mOwner.GetHostResize()) return Steinberg::kResultFalse;
    rect = *newSize;
    try
    {
      mOwner.OnParentWindowResize(newSize->right - newSize->left, newSize->bottom - newSize->top);
      return Steinberg::kResultTrue;
    }
    catch (...)
    {
      return Steinberg::kResultFalse;
    }
  }

  tresult PLUGIN_API canResize() override
  {
    return mOwner.HasUI() && mOwner.GetHostResize() ? Steinberg::kResultTrue
                                                    : Steinberg::kResultFalse;
  }

  tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* size) override
  {
    if (!size) return Steinberg::kResultTrue;
    int width = size->right - size->left;
    int height = size->bottom - size->top;
    // False means the size had to be brought inside the limits.
    if (!mOwner.ConstrainEditorResize(width, height))
    {
      size->right = size->left + width;
      size->bottom = size->top + height;
    }
    return Steinberg::kResultTrue;
  }

  // Linux hosts hand their run loop out through the frame only.
  tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override
  {
    CPluginView::setFrame(frame);
    try
    {
      mOwner.SetEditorView(this, frame);
      mRunLoopOffer.Set(nullptr);
      mRunLoop.reset();
      if (auto hostLoop = VST3RunLoop::QueryHostLoop(frame))
      {
        mRunLoop = std::make_unique<VST3RunLoop>(hostLoop);
        mRunLoopOffer.Set(mRunLoop.get());
      }
      return Steinberg::kResultTrue;
    }
    catch (...)
    {
      // Without a loop of its own the view runs on whatever loop the instance offers.
      mRunLoopOffer.Set(nullptr);
      mRunLoop.reset();
      return Steinberg::kResultFalse;
    }
  }

  tresult PLUGIN_API setContentScaleFactor(ScaleFactor) override { return Steinberg::kResultTrue; }

  IKeyPress TranslateKeyMessage(Steinberg::char16 key, Steinberg::int16 keyCode,
                                Steinberg::int16 modifiers) const
  {
    return TranslateVST3KeyMessage(key, keyCode, modifiers);
  }
  int VSTKeyCodeToVK(Steinberg::int16 keyCode, char ascii) const
  {
    return VST3KeyCodeToVK(keyCode, ascii);
  }

private:
  static bool IsOurPlatform(Steinberg::FIDString type)
  {
    return type && std::strcmp(type, Steinberg::kPlatformTypeX11EmbedWindowID) == 0;
  }

  // Reaper gets only the space key; every other host every key.
  bool TranslateForHost(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers,
                        IKeyPress& press) const
  {
    if (mOwner.GetHost() == kHostReaper)
    {
      if (keyCode != kVST3KeySpace) return false;
      press = TranslateVST3KeyMessage(' ', keyCode, modifiers);
      press.VK = 0x20;
      return true;
    }
    press = TranslateVST3KeyMessage(key, keyCode, modifiers);
    return true;
  }

  static constexpr Steinberg::int16 kVST3KeySpace = 7;

  Plug& mOwner;
  // Declared before the offer: the offer is withdrawn while the loop still exists.
  std::unique_ptr<VST3RunLoop> mRunLoop;
  RunLoopOffer mRunLoopOffer;
};
