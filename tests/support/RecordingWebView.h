#pragma once

#include "NullWebView.h"

#include <string>
#include <vector>

// Records, one line each, the scripts the plug-in evaluates (as they stand) and, unless only
// scripts are asked for, the page loads ("load <file> <bundle>"), scroll switches
// ("scroll on"/"scroll off") and bounds ("bounds x y w h scale") it asks for.
class RecordingWebView : public NullWebView
{
public:
  enum class Record
  {
    kScripts,
    kEverything
  };

  RecordingWebView(std::vector<std::string>& calls, Record what) : mCalls(calls), mWhat(what) {}

  void EvaluateJavaScript(const char* script, WebViewCompletion) override
  {
    mCalls.emplace_back(script);
  }
  void LoadFile(const char* fileName, const char* bundleID) override
  {
    if (mWhat == Record::kEverything)
      mCalls.push_back(std::string("load ") + fileName + " " + bundleID);
  }
  void EnableScroll(bool enable) override
  {
    if (mWhat == Record::kEverything) mCalls.push_back(enable ? "scroll on" : "scroll off");
  }
  void SetWebViewBounds(float x, float y, float w, float h, float scale) override
  {
    if (mWhat != Record::kEverything) return;
    TextBuffer line;
    line.SetFormatted(128, "bounds %g %g %g %g %g", x, y, w, h, scale);
    mCalls.push_back(line.Str());
  }

private:
  std::vector<std::string>& mCalls;
  Record mWhat;
};
