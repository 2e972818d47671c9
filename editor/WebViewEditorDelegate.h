#pragma once

#include "IEditorDelegate.h"
#include "IHelperWindow.h"
#include "IWebView.h"

#include <functional>
#include <nlohmann/json_fwd.hpp>

// The web-page editor delegate: turns the page's messages into plug-in calls and the
// plug-in's FromDelegate operations into script calls of the page. UI thread only.
class WebViewEditorDelegate : public IEditorDelegate, public IWebView
{
public:
  explicit WebViewEditorDelegate(int nParams);
  ~WebViewEditorDelegate() override;

  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  void OnParentWindowResize(int width, int height) override;
  // Resizing started from the plug-in side; the first form also asks the host.
  void Resize(int width, int height);
  void ResizeWebViewAndHelper(float width, float height);

  void OnMessageFromWebView(const char* json) override;
  void OnWebViewReady() override;
  void OnWebContentLoaded() override;
  void GetPageStartScript(TextBuffer& script) override;

  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) override;
  void SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data) override;
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override;
  void SendJSONFromDelegate(const nlohmann::json& document);

  bool OnKeyDown(const IKeyPress&) override { return false; }
  bool OnKeyUp(const IKeyPress&) override { return false; }

  int GetMaxScriptLength() const { return mMaxScriptLength; }

protected:
  void HandleMessageFromWebView(const char* json);
  void SendParameterDescriptions();
  // The page's "params" document; false when a parameter's description is not valid JSON.
  bool ParameterDescriptions(nlohmann::json& document) const;
  void ParameterValueScript(TextBuffer& script, int paramIdx, double normalizedValue) const;
  void ArbitraryMsgScript(TextBuffer& script, int msgTag, int dataSize, const void* data) const;
  // Runs the editor-init function, if any.
  void RunEditorInit();
  // Evaluates one script text, cut to mMaxScriptLength characters.
  void SendScript(const TextBuffer& script);

  int mMaxScriptLength = 8192;
  std::function<void()> mEditorInit;
  std::unique_ptr<IHelperWindow> mHelper;
};
