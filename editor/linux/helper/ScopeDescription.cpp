/*
 * Copies the page's description of its scope and meter out of JavaScript values into a plain
 * struct. ReadScopeDescription checks the three required objects first, and only then do ReadScope
 * and ReadMeter fill the struct, through small readers that each take one property. A missing or
 * mistyped number or colour falls back to a default or to the value already held instead of
 * failing the whole description.
 */
#include "ScopeDescription.h"

#include <algorithm>
#include <cmath>
#include <gtk/gtk.h>
#include <jsc/jsc.h>

namespace
{
// The caller owns the returned reference and must unref it. A property the object lacks comes back
// as an undefined value, so the type checks can run on it.
JSCValue* Member(JSCValue* object, const char* name)
{
  return jsc_value_object_get_property(object, name);
}

double NumberOf(JSCValue* object, const char* name, double fallback)
{
  JSCValue* value = Member(object, name);
  const double number = jsc_value_is_number(value) ? jsc_value_to_double(value) : fallback;
  g_object_unref(value);
  // NaN and infinity are numbers to JavaScript and pass the type check above, so they are caught
  // here.
  return std::isfinite(number) ? number : fallback;
}

std::string TextOf(JSCValue* value)
{
  if (!jsc_value_is_string(value)) return {};
  gchar* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// The elements of an array, each handed to take; false when it is no array.
template <class Take> bool ForEachElement(JSCValue* array, Take take)
{
  if (!jsc_value_is_array(array)) return false;
  const int length = static_cast<int>(NumberOf(array, "length", 0));
  for (int i = 0; i < length; ++i)
  {
    JSCValue* element = jsc_value_object_get_property_at_index(array, static_cast<unsigned>(i));
    take(element);
    g_object_unref(element);
  }
  return true;
}

std::vector<double> NumbersOf(JSCValue* object, const char* name)
{
  std::vector<double> numbers;
  JSCValue* array = Member(object, name);
  ForEachElement(array,
                 [&](JSCValue* e)
                 {
                   // Other elements are skipped and the rest close up: [1, "x", 3] gives 1, 3.
                   if (jsc_value_is_number(e)) numbers.push_back(jsc_value_to_double(e));
                 });
  g_object_unref(array);
  return numbers;
}

// Text GDK cannot parse leaves all four outputs as they were.
bool ColourOf(const std::string& text, double& r, double& g, double& b, double& a)
{
  GdkRGBA rgba;
  if (!gdk_rgba_parse(&rgba, text.c_str())) return false;
  r = rgba.red;
  g = rgba.green;
  b = rgba.blue;
  a = rgba.alpha;
  return true;
}

void ReadArea(JSCValue* o, ScopeDescription::Area& area)
{
  area.x = NumberOf(o, "x", 0);
  area.y = NumberOf(o, "y", 0);
  area.width = NumberOf(o, "width", 0);
  area.height = NumberOf(o, "height", 0);
  // A missing, zero or negative size becomes 1, and fractions are cut: 300.7 gives 300.
  area.pixelWidth = std::max(1, static_cast<int>(NumberOf(o, "pixelWidth", 1)));
  area.pixelHeight = std::max(1, static_cast<int>(NumberOf(o, "pixelHeight", 1)));
  area.ratio = NumberOf(o, "ratio", 1);
}

void ReadColour(JSCValue* o, const char* name, ScopeDescription::Colour& colour)
{
  JSCValue* value = Member(o, name);
  ColourOf(TextOf(value), colour.r, colour.g, colour.b, colour.a);
  g_object_unref(value);
}

void ReadScope(JSCValue* scope, ScopeDescription& out)
{
  ReadArea(scope, out.scope);
  // Clamped while still a double, since converting a negative one to size_t is undefined: -5 gives
  // 0, 70000 gives 65536.
  out.points = static_cast<size_t>(std::clamp(NumberOf(scope, "points", 0), 0.0, 65536.0));
  out.headroom = NumberOf(scope, "headroom", 1);
  out.reach = NumberOf(scope, "reach", 0);
  ReadColour(scope, "trace", out.trace);
  ReadColour(scope, "glow", out.glow);
  out.traceShifts = NumbersOf(scope, "traceShifts");
  out.glowShifts = NumbersOf(scope, "glowShifts");
}

void ReadMeter(JSCValue* meter, ScopeDescription& out)
{
  ReadArea(meter, out.meter);
  ReadColour(meter, "edge", out.edge);
  ReadColour(meter, "hold", out.hold);
  // The fallback is the value already in out, so an absent property keeps the default or what an
  // earlier description set.
  out.holdCssPx = NumberOf(meter, "holdCssPx", out.holdCssPx);
  out.floorDb = NumberOf(meter, "floorDb", out.floorDb);
  out.fallDbPerS = NumberOf(meter, "fallDbPerS", out.fallDbPerS);
  out.holdMs = NumberOf(meter, "holdMs", out.holdMs);
  // The stops are appended below, so without this a second description would add to the first
  // one's.
  out.litStops.clear();
  JSCValue* stops = Member(meter, "litStops");
  ForEachElement(stops,
                 [&](JSCValue* stop)
                 {
                   JSCValue* offset = jsc_value_object_get_property_at_index(stop, 0);
                   JSCValue* colour = jsc_value_object_get_property_at_index(stop, 1);
                   ScopeDescription::Colour c;
                   // A stop is an [offset, colour] pair and is dropped whole when either half is
                   // unusable.
                   if (jsc_value_is_number(offset) && ColourOf(TextOf(colour), c.r, c.g, c.b, c.a))
                     out.litStops.emplace_back(jsc_value_to_double(offset), c);
                   g_object_unref(offset);
                   g_object_unref(colour);
                 });
  g_object_unref(stops);
}
} // namespace

bool ReadScopeDescription(JSCValue* description, ScopeDescription& out)
{
  JSCValue* request = Member(description, "request");
  // The JSON is a separate copy, so request can be released before it is used.
  gchar* json = jsc_value_is_object(request) ? jsc_value_to_json(request, 0) : nullptr;
  g_object_unref(request);
  JSCValue* scope = Member(description, "scope");
  JSCValue* meter = Member(description, "meter");
  const bool complete = json && jsc_value_is_object(scope) && jsc_value_is_object(meter);
  if (complete)
  {
    out.request = json;
    out.replyTag = static_cast<int>(NumberOf(description, "replyTag", 0));
    ReadScope(scope, out);
    ReadMeter(meter, out);
  }
  g_free(json);
  g_object_unref(scope);
  g_object_unref(meter);
  return complete;
}
