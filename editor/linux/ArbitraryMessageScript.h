#pragma once

#include <string_view>

// The script the plug-in evaluates to hand the page an arbitrary message,
// SAMFD(msgTag, dataSize, 'base64'), taken apart again; false for any other script.
struct ArbitraryMessageScript
{
  int msgTag = 0;
  std::string_view base64;
};

bool ParseArbitraryMessageScript(std::string_view script, ArbitraryMessageScript& out);
