/*
 * Builds the LV2 bundle's Turtle texts as strings by reading a live instance. The manifest names
 * the plug-in, the editor and the presets and points with rdfs:seeAlso to the files with the
 * details; the plug-in text lists the ports in index order, and the presets text gives values by
 * port symbol. PortSymbol and PresetURI make the names that must agree between the texts, so a
 * change there reaches them all. Only PresetsTurtle changes the instance: it restores presets in
 * turn and does not put the earlier values back.
 */
#include "LV2Description.h"

#include "CLocale.h"
#include "IPlugLV2.h"
#include "InlineDisplayExtension.h"

#include <cctype>
#include <cmath>

namespace
{
// Turtle rejects a name whose prefix is undeclared, so a vocabulary newly used in one of the texts
// has to be added here.
const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string Quoted(const char* text)
{
  std::string out = "\"";
  for (const char* c = text; *c; ++c)
  {
    // Without the backslash a quotation mark would end the literal early: 5" pipe is written as
    // "5\" pipe".
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

std::string Integer(long value)
{
  // A 64-bit long needs at most 20 characters and the terminator.
  char text[32];
  FormatCLocale(text, sizeof text, "%ld", value);
  return text;
}

// Escapes nothing, so the text must already be a valid URI reference. A bare file name such as
// info.binary is one; Turtle resolves it against the location of the file it stands in.
std::string Uri(const std::string& uri)
{
  std::string out = "<";
  out += uri;
  out += '>';
  return out;
}

// The unit of a label, as a units: resource or a blank node of its own.
std::string UnitOf(const IParam& param)
{
  const std::string label = param.GetLabel();
  if (param.Unit() == kUnitPercentage || label == "%") return "units:pc";
  if (param.Unit() == kUnitDB || label == "dB") return "units:db";
  if (param.Unit() == kUnitFrequency || label == "Hz") return "units:hz";
  if (param.Unit() == kUnitMilliseconds || label == "ms") return "units:ms";
  if (param.Unit() == kUnitSeconds || label == "s") return "units:s";
  if (param.Unit() == kUnitDegrees) return "units:degree";
  // The empty result makes ControlPort leave the unit out.
  if (label.empty()) return "";
  // units:render is a printf format for the value: the label "st" gives "%f st".
  std::string render = "%f ";
  render += label;
  std::string node = "[ a units:Unit ; rdfs:label ";
  node += Quoted(label.c_str());
  node += " ; units:symbol ";
  node += Quoted(label.c_str());
  node += " ; units:render ";
  node += Quoted(render.c_str());
  node += " ]";
  return node;
}

// Steps of the parameter's grid across its range, 0 when it has none that fits the range.
long RangeSteps(const IParam& param)
{
  const double step = param.GetStep();
  const double span = param.GetMax() - param.GetMin();
  // The negated comparisons also turn away NaN, and the last test a step so small that the
  // division overflows.
  if (!(step > 0.0) || !(span > 0.0) || !std::isfinite(span / step)) return 0;
  const double intervals = std::round(span / step);
  // The rounded count must land on the range's end. 0 to 10 by 0.5 has 20 intervals and gives 21
  // steps, both ends counted; 0 to 1 by 0.3 rounds to 3 intervals, which reach only 0.9, and gives
  // 0. The upper limit keeps the count within a 32-bit long.
  if (std::fabs(intervals * step - span) > span * 1e-9 || intervals > 1e9) return 0;
  return static_cast<long>(intervals) + 1;
}

void AudioPort(std::string& out, const char* direction, uint32_t index, int channel, int nChannels)
{
  const bool in = std::string(direction) == "Input";
  std::string symbol = in ? "in" : "out";
  std::string name = direction;
  // A single channel keeps the bare symbol, in. Two become in_l and in_r; more are numbered from
  // 1, in_1, in_2 and so on, though channel counts from 0.
  if (nChannels == 2)
  {
    symbol += channel == 0 ? "_l" : "_r";
    name += channel == 0 ? " L" : " R";
  }
  else if (nChannels > 1)
  {
    symbol += '_';
    symbol += Integer(channel + 1);
    name += ' ';
    name += Integer(channel + 1);
  }
  out += "    [\n        a lv2:" + std::string(direction) + "Port , lv2:AudioPort ;\n";
  out += "        lv2:index " + Integer(index) + " ;\n";
  out += "        lv2:symbol " + Quoted(symbol.c_str()) + " ;\n";
  out += "        lv2:name " + Quoted(name.c_str()) + "\n    ]";
}

void ControlPort(std::string& out, const IParam& param, uint32_t index)
{
  out += "    [\n        a lv2:InputPort , lv2:ControlPort ;\n";
  out += "        lv2:index " + Integer(index) + " ;\n";
  // LV2 wants each symbol once per plug-in, so parameter names must still differ after PortSymbol
  // and must not yield enabled, control, notify or an audio port's symbol.
  out += "        lv2:symbol " + Quoted(PortSymbol(param.GetName()).c_str()) + " ;\n";
  out += "        lv2:name " + Quoted(param.GetName()) + " ;\n";
  // Constrained so that the stated default is a value the parameter can take.
  out += "        lv2:default " + TurtleNumber(param.Constrain(param.GetDefault())) + " ;\n";
  out += "        lv2:minimum " + TurtleNumber(param.GetMin()) + " ;\n";
  // No semicolon yet: each optional property below brings its own in front, so the block closes
  // properly whichever of them are present.
  out += "        lv2:maximum " + TurtleNumber(param.GetMax());
  if (param.Type() == kTypeBool)
    out += " ;\n        lv2:portProperty lv2:toggled";
  else if (param.Type() == kTypeInt || param.Type() == kTypeEnum)
    out += " ;\n        lv2:portProperty lv2:integer";
  // Tells the host that changes to this port are costly, which discourages automating it.
  if (!param.GetCanAutomate()) out += " ;\n        lv2:portProperty pprops:expensive";
  if (const long steps = RangeSteps(param); steps > 0)
    out += " ;\n        pprops:rangeSteps " + Integer(steps);
  if (const std::string unit = UnitOf(param); !unit.empty())
    out += " ;\n        units:unit " + unit;
  out += "\n    ]";
}

void AtomPort(std::string& out, const char* direction, uint32_t index, const char* symbol,
              const char* name, int bytes)
{
  out += "    [\n        a lv2:" + std::string(direction) + "Port , atom:AtomPort ;\n";
  out += "        atom:bufferType atom:Sequence ;\n";
  // Only the editor talks here: hosts without atom support may leave the port unconnected.
  out += "        lv2:portProperty lv2:connectionOptional ;\n";
  out += "        lv2:designation lv2:control ;\n";
  out += "        lv2:index " + Integer(index) + " ;\n";
  out += "        lv2:symbol " + Quoted(symbol) + " ;\n";
  out += "        lv2:name " + Quoted(name) + " ;\n";
  // The host sizes the buffer from this; a smaller one could not hold a whole message of the
  // editor link.
  out += "        rsz:minimumSize " + Integer(bytes) + "\n    ]";
}
// The editor: an X11 UI told of every parameter's control port (plain floats) and of the
// plug-in's replies on the notify port (atom messages).
std::string UIDescription(const IPlugLV2& plug, const LV2PluginInfo& info)
{
  std::string out = "\n";
  out += Uri(info.uiUri);
  out += "\n    a ui:X11UI ;\n";
  out += "    ui:binary " + Uri(info.uiBinary) + " ;\n";
  out += "    lv2:requiredFeature urid:map , ui:idleInterface , ui:parent ;\n";
  out += "    lv2:optionalFeature ui:resize , ui:touch ;\n";
  out += "    lv2:extensionData ui:idleInterface ;\n";
  out += "    ui:portNotification";
  const auto notification = [&](const std::string& symbol, const char* protocol, bool last)
  {
    out += "\n        [ ui:plugin ";
    out += Uri(info.uri);
    out += " ; lv2:symbol ";
    out += Quoted(symbol.c_str());
    out += " ; ui:protocol ";
    out += protocol;
    out += last ? " ] .\n" : " ] ,";
  };
  // These symbols must equal the ones ControlPort writes, or the host cannot tell which port the
  // editor wants to follow.
  for (int i = 0; i < plug.NParams(); ++i)
    notification(PortSymbol(plug.GetParam(i)->GetName()), "ui:floatProtocol", false);
  // The notify entry comes last and carries the full stop, so the statement closes even for a
  // plug-in without parameters.
  notification("notify", "atom:eventTransfer", true);
  return out;
}
} // namespace

std::string PortSymbol(const char* name)
{
  std::string symbol;
  for (const char* c = name; *c; ++c)
  {
    const unsigned char u = static_cast<unsigned char>(*c);
    // The test for ASCII comes first so that the locale cannot let other bytes through. Each byte
    // is replaced on its own: a letter of two bytes in UTF-8 becomes two underscores.
    symbol += u < 128 && std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
  }
  // "2nd Gain" becomes _2nd_gain, and an empty name becomes a single underscore.
  if (!symbol.empty() && !std::isdigit(static_cast<unsigned char>(symbol[0]))) return symbol;
  std::string prefixed(1, '_');
  prefixed += symbol;
  return prefixed;
}

std::string PresetURI(const IPlugLV2& plug, const LV2PluginInfo& info, int idx)
{
  // A preset called "Warm Pad" ends in #preset-warm_pad. Names that differ only in case or
  // punctuation would share one URI, so presets need names that stay distinct.
  return std::string(info.uri) + "#preset-" + PortSymbol(plug.GetPresetName(idx));
}

std::string TurtleNumber(double value)
{
  char text[64] = "0.0";
  // Plain decimals where they read well, the shortest exponent form elsewhere.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e15);
  // Raises the precision until the text reads back as the same double. 0.25 fails with one decimal
  // and stops at 0.25; 0.000025 takes the exponent form, fails as 2e-05 and stops at 2.5e-05. The
  // digits count decimals in the plain form and significant digits in the other.
  for (int digits = 1; digits <= 17; ++digits)
  {
    FormatCLocale(text, sizeof text, plain ? "%.*f" : "%.*g", digits, value);
    if (ParseDoubleCLocale(text) == value) break;
  }
  std::string out = text;
  // The exponent form can still yield a bare integer: 1234567890123456 needs 16 digits, and %g
  // then writes no exponent. The suffix keeps it a decimal in Turtle.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

std::string ManifestTurtle(const IPlugLV2& plug, const LV2PluginInfo& info, bool withUI)
{
  std::string out = kPrefixes;
  out += Uri(info.uri) + "\n    a lv2:Plugin ;\n    lv2:binary " + Uri(info.binary) +
         " ;\n    rdfs:seeAlso " + Uri(info.description) + " .\n";
  if (withUI)
  {
    // Just enough for a host to discover the editor; UIDescription writes its full statement into
    // the description file.
    out += '\n';
    out += Uri(info.uiUri);
    out += "\n    a ui:X11UI ;\n    ui:binary " + Uri(info.uiBinary);
    out += " ;\n    rdfs:seeAlso " + Uri(info.description) + " .\n";
  }
  for (int i = 0; i < plug.NPresets(); ++i)
  {
    out += '\n';
    out += Uri(PresetURI(plug, info, i)) + "\n    a pset:Preset ;\n    lv2:appliesTo " +
           Uri(info.uri) + " ;\n    rdfs:label " + Quoted(plug.GetPresetName(i)) +
           " ;\n    rdfs:seeAlso " + Uri(info.presets) + " .\n";
  }
  return out;
}

std::string PluginTurtle(const IPlugLV2& plug, const LV2PluginInfo& info, bool withUI)
{
  const int version = plug.GetPluginVersion(false);
  const LV2Ports& ports = plug.Ports();
  std::string out = kPrefixes;
  out += Uri(info.uri) + "\n    a lv2:Plugin , lv2:" + info.pluginClass + " , doap:Project ;\n";
  out += "    doap:name " + Quoted(plug.GetPluginName()) + " ;\n";
  out += "    doap:license " + Uri(info.license) + " ;\n";
  out += "    doap:maintainer [ foaf:name " + Quoted(plug.GetVendorName()) + " ] ;\n";
  // The version is packed a byte per part: 0x010203 gives minor 2 and micro 3. The major part is
  // not written, as LV2 has no property for it.
  out += "    lv2:minorVersion " + Integer((version >> 8) & 0xFF) + " ;\n";
  out += "    lv2:microVersion " + Integer(version & 0xFF) + " ;\n";
  out += "    lv2:requiredFeature urid:map ;\n";
  out += "    lv2:optionalFeature lv2:hardRTCapable , opts:options , " +
         Uri(kInlineDisplayQueueDrawUri) + " ;\n";
  out += "    lv2:extensionData " + Uri(kInlineDisplayInterfaceUri) + " ;\n";
  out += "    opts:supportedOption bufsz:maxBlockLength ;\n";
  if (withUI) out += "    ui:ui " + Uri(info.uiUri) + " ;\n";
  out += "    lv2:port\n";
  std::string list;
  // Puts the comma before every port but the first, so it must be called ahead of each one
  // appended to list.
  auto next = [&list]
  {
    if (!list.empty()) list += " ,\n";
  };
  // The indices come from LV2Ports, and hosts expect them to run from 0 without gaps, so a new
  // kind of port has to be added there and here together.
  for (int c = 0; c < ports.nAudioIn; ++c)
  {
    next();
    AudioPort(list, "Input", ports.AudioIn(c), c, ports.nAudioIn);
  }
  for (int c = 0; c < ports.nAudioOut; ++c)
  {
    next();
    AudioPort(list, "Output", ports.AudioOut(c), c, ports.nAudioOut);
  }
  for (int i = 0; i < ports.nParams; ++i)
  {
    next();
    ControlPort(list, *plug.GetParam(i), ports.Control(i));
  }
  next();
  list += "    [\n        a lv2:InputPort , lv2:ControlPort ;\n";
  // With 2 inputs, 2 outputs and 10 parameters this is index 14, and the two atom ports take 15
  // and 16.
  list += "        lv2:index " + Integer(ports.Enabled()) + " ;\n";
  list += "        lv2:symbol \"enabled\" ;\n        lv2:name \"Enabled\" ;\n";
  // The designation lets the host use this port as its bypass: 1 processes, 0 bypasses. With the
  // default of 1 a host that leaves it alone gets the effect.
  list += "        lv2:designation lv2:enabled ;\n        lv2:portProperty lv2:toggled ;\n";
  list += "        lv2:default 1 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1\n    ]";
  next();
  AtomPort(list, "Input", ports.ControlIn(), "control", "Control", info.messageBytes);
  next();
  AtomPort(list, "Output", ports.Notify(), "notify", "Notify", info.messageBytes);
  // Ardour's inline-display extension ships no description of its own: its two URIs are
  // typed here, so validators know what they are.
  list += " .\n\n" + Uri(kInlineDisplayQueueDrawUri) + "\n    a lv2:Feature .\n\n" +
          Uri(kInlineDisplayInterfaceUri) + "\n    a lv2:ExtensionData .\n";
  if (withUI) list += UIDescription(plug, info);
  return out + list;
}

std::string PresetsTurtle(IPlugLV2& plug, const LV2PluginInfo& info)
{
  std::string out = kPrefixes;
  for (int i = 0; i < plug.NPresets(); ++i)
  {
    // A preset that does not restore is skipped, since the values read below would not be its own.
    if (!plug.RestorePreset(i)) continue;
    out += Uri(PresetURI(plug, info, i)) + "\n    a pset:Preset ;\n    lv2:appliesTo " +
           Uri(info.uri) + " ;\n    rdfs:label " + Quoted(plug.GetPresetName(i)) +
           " ;\n    lv2:port";
    for (int p = 0; p < plug.NParams(); ++p)
    {
      out += p ? " ,\n" : "\n";
      // Value() reads what RestorePreset has just set, in plain units like the control ports. The
      // host finds the port by this symbol alone.
      out += "        [ lv2:symbol " + Quoted(PortSymbol(plug.GetParam(p)->GetName()).c_str()) +
             " ; pset:value " + TurtleNumber(plug.GetParam(p)->Value()) + " ]";
    }
    out += " .\n\n";
  }
  return out;
}
