/*
 * Drives the real web view from a test and records what comes back. The editor loads mPage when
 * its init function runs, answers the page's messages itself and keeps counters and lists for a
 * test to check. The host window has its own X connection, lends its id as the parent and looks at
 * the result from outside, through the window tree and the pixels on screen. Set mPage before the
 * init function runs, and the probe before the start script is asked for.
 */
#pragma once

// What the Xvfb test and the measurement share: an editor on the real helper, a stand-in
// for the host's window and the process tree below the helper.
#include "ProcessTree.h"
#include "SocketWebViewImpl.h"
#include "WebViewEditorDelegate.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace fs = std::filesystem;

// Editor and effect in one object, so a page's message is answered within the same call, without a
// host between them.
class TestEditor : public WebViewEditorDelegate
{
public:
  TestEditor() : WebViewEditorDelegate(5)
  {
    const char* names[] = {"Resolution", "Downsample", "Gate Rate", "Mix", "Volume"};
    for (int i = 0; i < 5; ++i)
      GetParam(i)->InitDouble(names[i], 50.0, 0.0, 100.0, 0.01, "%");
    SetEditorSize(1024, 627);
    // The raw pointer is taken before the move, which empties impl. The delegate receives the
    // ownership; mSocket only borrows.
    auto impl = std::make_unique<SocketWebViewImpl>(*this);
    mSocket = impl.get();
    SetWebViewImpl(std::move(impl));
    // Runs later than the constructor, so it uses mPage and the editor size as they are by then.
    mEditorInit = [this]()
    {
      SetWebViewBounds(0.f, 0.f, static_cast<float>(GetEditorWidth()),
                       static_cast<float>(GetEditorHeight()), 1.f);
      LoadFile(mPage.c_str(), "");
      ++mInitRuns;
    };
  }

  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}

  void OnWebContentLoaded() override
  {
    ++mLoads;
    WebViewEditorDelegate::OnWebContentLoaded();
  }
  // The start script, with mStartProbe after it when that is set.
  void GetPageStartScript(TextBuffer& script) override
  {
    WebViewEditorDelegate::GetPageStartScript(script);
    // The semicolon and line break end the script's last statement, or a line comment there, so
    // the probe is parsed by itself.
    if (!mStartProbe.empty()) script.Set((script.Str() + ";\n" + mStartProbe).c_str());
  }
  void OnMessageFromWebView(const char* json) override
  {
    // Stored before the base class handles it, so the message is on record whatever the handler
    // then does.
    mMessages.emplace_back(json);
    WebViewEditorDelegate::OnMessageFromWebView(json);
  }
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data) override
  {
    OnMessage(msgTag, ctrlTag, dataSize, data);
  }
  // Answers the page's scope polls as the effect does: 513 floats under tag 2; a moving saw
  // wave, or mFixedReply when it is set.
  bool OnMessage(int msgTag, int, int, const void*) override
  {
    if (msgTag != 1) return false;
    ++mScopePolls;
    float reply[513];
    // The wave runs from -0.5 to just under 0.5 and moves one sample per poll, so successive
    // replies differ. On the first poll, sample 0 is 0.5 * (1 - 32) / 32 = -0.484375.
    for (int k = 0; k < 512; ++k)
      reply[k] = 0.5f * static_cast<float>(((k + mScopePolls) % 64) - 32) / 32.f;
    reply[512] = 0.5f;
    // Replaces the whole reply, the last float included. A vector of another size is ignored and
    // the saw wave is sent.
    if (mFixedReply.size() == 513) std::copy(mFixedReply.begin(), mFixedReply.end(), reply);
    SendArbitraryMsgFromDelegate(2, sizeof reply, reply);
    return true;
  }
  bool OnCanNavigateToURL(const char* url) override
  {
    // Recorded before the verdict, so refused addresses are in the list as well.
    mNavigations.emplace_back(url);
    return std::string(url).find("forbidden") == std::string::npos;
  }
  // The match is exact: a type with parameters after text/html counts as a download.
  bool OnCanDownloadMIMEType(const char* mime) override { return std::string(mime) != "text/html"; }
  void OnReceivedData(size_t received, size_t) override { mReceived += received; }
  void OnDownloadedFile(const char* path) override { mDownloaded.emplace_back(path); }
  void OnFailedToDownloadFile(const char* url) override { mFailedDownloads.emplace_back(url); }

  // Searches everything received since the editor was made; a match may be from an earlier page
  // load.
  bool HasMessage(const std::string& part) const
  {
    for (const std::string& m : mMessages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  SocketWebViewImpl* mSocket = nullptr;
  std::string mPage;
  int mInitRuns = 0;
  int mLoads = 0;
  int mScopePolls = 0;
  std::vector<float> mFixedReply;
  std::string mStartProbe;
  size_t mReceived = 0;
  std::vector<std::string> mMessages, mNavigations, mDownloaded, mFailedDownloads;
};

// A top-level window standing in for the host's editor frame.
class HostWindow
{
public:
  HostWindow()
  {
    // A null name takes the display from DISPLAY.
    mConnection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    mWindow = xcb_generate_id(mConnection);
    const uint32_t values[] = {screen->white_pixel};
    // The size matches the editor's. The value list holds one entry per mask bit, here the white
    // background shown where nothing has painted.
    xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, mWindow, screen->root, 0, 0, 1024, 627, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    xcb_map_window(mConnection, mWindow);
    // Requests wait in a client-side buffer until flushed, and other clients cannot use the window
    // before the server has created it.
    xcb_flush(mConnection);
  }
  ~HostWindow()
  {
    xcb_destroy_window(mConnection, mWindow);
    xcb_disconnect(mConnection);
  }
  // The pointer carries the window id itself and must not be dereferenced.
  void* Handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }
  // Above the other windows, so a capture sees its own pixels.
  void Raise()
  {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(mConnection, mWindow, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(mConnection);
  }
  bool IsValid() const { return !xcb_connection_has_error(mConnection); }

  // Pixels of the window (BGRX, 32 bits each), or empty.
  std::vector<uint32_t> Capture(int& width, int& height)
  {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, mWindow), nullptr);
    width = geometry ? geometry->width : 0;
    height = geometry ? geometry->height : 0;
    free(geometry);
    // The server refuses this for a window that is not viewable or lies partly off the screen; the
    // reply is then null and the result empty.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        mConnection,
        xcb_get_image(mConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, mWindow, 0, 0,
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
        nullptr);
    std::vector<uint32_t> pixels;
    // The copy takes one 32-bit word per pixel with no padding between rows, 642048 words at 1024
    // by 627. Other depths give an empty result.
    if (image && image->depth == 24)
    {
      const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
      pixels.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    free(image);
    return pixels;
  }

  // The first child's first child: our helper window and the helper's plug in it; 0 if none.
  uint32_t EmbeddedWindow()
  {
    uint32_t window = mWindow;
    for (int depth = 0; depth < 2; ++depth)
    {
      xcb_query_tree_reply_t* tree =
          xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, window), nullptr);
      if (!tree || xcb_query_tree_children_length(tree) == 0)
      {
        free(tree);
        return 0;
      }
      // Children are listed from the bottom of the stack up, so this is the lowest one. It is read
      // before the reply that holds it is freed.
      window = xcb_query_tree_children(tree)[0];
      free(tree);
    }
    return window;
  }

  // On false, width and height keep the values the caller gave them.
  bool EmbeddedSize(int& width, int& height)
  {
    const uint32_t window = EmbeddedWindow();
    if (!window) return false;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, window), nullptr);
    if (!geometry) return false;
    width = geometry->width;
    height = geometry->height;
    free(geometry);
    return true;
  }

  bool EmbeddedIsMapped()
  {
    const uint32_t window = EmbeddedWindow();
    if (!window) return false;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        mConnection, xcb_get_window_attributes(mConnection, window), nullptr);
    // A window that is mapped under an unmapped parent is unviewable, not unmapped, and counts as
    // mapped here.
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    free(attributes);
    return mapped;
  }

private:
  xcb_connection_t* mConnection;
  uint32_t mWindow;
};
