#pragma once

#include "LV2PluginInfo.h"

#include <string>

class IPlugLV2;

// The bundle's Turtle files, written from an instance's parameter set, channel layout and
// presets, so the LV2 description can never drift from the parameters. Numbers are written
// in the C locale. Presets are restored one after the other to read their values: call
// these on an instance that is not processing.
// withUI: the bundle holds the editor's UI module, which the files then declare.
std::string ManifestTurtle(const IPlugLV2& plug, const LV2PluginInfo& info, bool withUI);
std::string PluginTurtle(const IPlugLV2& plug, const LV2PluginInfo& info, bool withUI);
std::string PresetsTurtle(IPlugLV2& plug, const LV2PluginInfo& info);

// A port symbol from a name: lower case, every other character an underscore, never
// starting with a digit ("Gate Rate" gives gate_rate).
std::string PortSymbol(const char* name);
// URI of preset idx: the plug-in's URI, "#preset-" and the symbol of the preset's name.
std::string PresetURI(const IPlugLV2& plug, const LV2PluginInfo& info, int idx);
// The shortest text that reads back as value, always with a decimal point or exponent.
std::string TurtleNumber(double value);
