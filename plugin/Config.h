#pragma once

// Plain record through which a plug-in class describes itself to the framework bases.
// Passed by value at construction and never kept.
struct Config
{
  int paramCount = 0;
  int presetCount = 1;
  const char* channelIOStr = "";
  const char* pluginName = "";
  const char* productName = "";
  const char* vendorName = "";
  int vendorVersion = 0;
  int uniqueID = 0;
  int vendorID = 0;
  int latency = 0;
  bool doesMidiIn = false;
  bool doesMidiOut = false;
  bool doesMPE = false;
  bool stateChunks = false;
  int plugType = 0;
  bool hasUI = false;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int maxWidth = 0;
  int minHeight = 0;
  int maxHeight = 0;
  bool hostResize = false;
  const char* bundleID = "";
  const char* appGroupID = "";
};
