#pragma once

#include "HelperChannel.h"
#include "HelperWebView.h"

#include <list>
#include <memory>

// The helper's views: the plug-in hands each new view's socket over the control socket (a
// byte with the descriptor beside it), and each becomes a channel and a web view of its own.
// A view goes when its socket closes; the helper ends when the control socket closes, which
// the plug-in does when its last view has gone. Main thread only.
class HelperViews
{
public:
  explicit HelperViews(int controlFd);
  HelperViews(const HelperViews&) = delete;
  HelperViews& operator=(const HelperViews&) = delete;

private:
  struct View
  {
    std::unique_ptr<HelperChannel> channel;
    std::unique_ptr<HelperWebView> webView;
  };
  static int OnControl(int fd, unsigned condition, void* self);
  void TakeConnections();
  void Add(int fd);
  void Remove(View* view);

  int mControlFd;
  std::list<View> mViews;
};
