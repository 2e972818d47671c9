/*
 * Compares captured pictures pixel by pixel and writes them out as PPM. The region functions pass
 * their box through Box::Clipped before looping, so an empty box means the whole picture and no
 * pixel is read outside the array. DifferenceBox and DifferingPixels share one colour test.
 */
#include "Image.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

Box Box::Clipped(const Image& image) const
{
  if (Empty()) return {0, 0, image.width, image.height};
  // A box wholly outside the picture comes out inverted (left 2000, right 1024), so the callers'
  // loops visit nothing.
  return {std::max(0, left), std::max(0, top), std::min(image.width, right),
          std::min(image.height, bottom)};
}

size_t DistinctColours(const Image& image, Box box)
{
  if (image.Empty()) return 0;
  box = box.Clipped(image);
  std::unordered_set<uint32_t> colours;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      colours.insert(image.At(x, y));
  return colours.size();
}

namespace
{
bool Differ(uint32_t a, uint32_t b, int tolerance)
{
  for (int shift = 0; shift <= 16; shift += 8)
  {
    // Signed, so 16 - 32 gives -16 and not a huge unsigned value.
    const int delta = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    if (delta > tolerance || -delta > tolerance) return true;
  }
  return false;
}
} // namespace

Box DifferenceBox(const Image& a, const Image& b, Box within, int tolerance)
{
  if (a.Empty() || a.width != b.width || a.height != b.height) return {};
  within = within.Clipped(a);
  // Starts inverted so the first differing pixel sets all four edges: a lone one at (7, 3) gives
  // {7, 3, 8, 4}.
  Box found{a.width, a.height, 0, 0};
  for (int y = within.top; y < within.bottom; ++y)
    for (int x = within.left; x < within.right; ++x)
      if (Differ(a.At(x, y), b.At(x, y), tolerance))
      {
        found.left = std::min(found.left, x);
        found.top = std::min(found.top, y);
        found.right = std::max(found.right, x + 1);
        found.bottom = std::max(found.bottom, y + 1);
      }
  return found.Empty() ? Box{} : found;
}

size_t DifferingPixels(const Image& a, const Image& b, Box box, int tolerance)
{
  if (a.Empty() || a.width != b.width || a.height != b.height) return 0;
  box = box.Clipped(a);
  size_t count = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      count += Differ(a.At(x, y), b.At(x, y), tolerance);
  return count;
}

bool SameInside(const Image& a, const Image& b, Box box, int tolerance)
{
  // Sizes are compared here because DifferingPixels also returns 0 for pictures of unequal size.
  return a.width == b.width && a.height == b.height && DifferingPixels(a, b, box, tolerance) == 0;
}

bool WritePpm(const Image& image, const std::string& path)
{
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (uint32_t pixel : image.pixels)
  {
    const char rgb[3] = {static_cast<char>((pixel >> 16) & 255),
                         static_cast<char>((pixel >> 8) & 255), static_cast<char>(pixel & 255)};
    out.write(rgb, 3);
  }
  // A failed open or write leaves the stream failed, so one test here covers them.
  return static_cast<bool>(out);
}
