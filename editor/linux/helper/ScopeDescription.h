#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

typedef struct _JSCValue JSCValue;

// What the page tells the helper of its scope and meter when the helper draws them: where they
// lie, how they look, how their meter moves and how to ask the plug-in for traces. The page is
// the one source of all of it, so the two drawing paths cannot drift apart in a constant.
struct ScopeDescription
{
  struct Area
  {
    double x = 0, y = 0, width = 0, height = 0; // CSS pixels of the viewport
    int pixelWidth = 1, pixelHeight = 1;        // the canvas's pixels
    double ratio = 1;                           // canvas pixels per CSS pixel
  };
  struct Colour
  {
    double r = 0, g = 0, b = 0, a = 1;
  };

  std::string request; // the page's own request message, as JSON
  int replyTag = 0;    // the tag of the plug-in's replies to it

  Area scope;
  size_t points = 0;
  double headroom = 1;
  double reach = 0; // CSS pixels the strokes reach beyond the points
  Colour trace, glow;
  std::vector<double> traceShifts, glowShifts; // CSS pixels, diagonal

  Area meter;
  std::vector<std::pair<double, Colour>> litStops; // from the bottom (0) to the top (1)
  Colour edge, hold;
  double holdCssPx = 2;
  double floorDb = -60, fallDbPerS = 20, holdMs = 1500;
};

// False, leaving out untouched, when the request or either area is missing.
bool ReadScopeDescription(JSCValue* description, ScopeDescription& out);
