#pragma once

#include "IEditorDelegate.h"

#include <functional>

// The web-page editor delegate: sends parameter values and messages to the page and
// receives its messages. Grows the web view side in the editor's own files.
class WebViewEditorDelegate : public IEditorDelegate
{
public:
  explicit WebViewEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

protected:
  int mMaxScriptLength = 8192;
  std::function<void()> mEditorInit;
};
