#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A captured window: 0xRRGGBB pixels, row by row.
struct Image
{
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool Empty() const { return pixels.empty(); }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

struct Box
{
  int left = 0;
  int top = 0;
  int right = 0; // exclusive
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  int CenterX() const { return (left + right) / 2; }
  int CenterY() const { return (top + bottom) / 2; }
  Box Clipped(const Image& image) const;
};

// Number of distinct colours inside box (the whole image when box is empty).
size_t DistinctColours(const Image& image, Box box = {});
// Smallest box holding every pixel where a colour channel differs by more than tolerance
// between a and b (same size); empty when there is none.
Box DifferenceBox(const Image& a, const Image& b, Box within = {}, int tolerance = 0);
// Pixels inside box where a colour channel differs by more than tolerance (0..255).
size_t DifferingPixels(const Image& a, const Image& b, Box box, int tolerance = 0);
bool SameInside(const Image& a, const Image& b, Box box, int tolerance = 0);
// Binary PPM; false when it cannot be written.
bool WritePpm(const Image& image, const std::string& path);
