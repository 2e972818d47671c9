/*
 * Sizes a pixel store and fills rectangles in it, both working from the dimensions Resize last
 * set.
 */
#include "ArgbImage.h"

#include <algorithm>

void ArgbImage::Resize(int width, int height)
{
  mWidth = std::max(width, 0);
  mHeight = std::max(height, 0);
  const std::size_t needed = static_cast<std::size_t>(mWidth) * mHeight;
  if (needed > mPixels.size()) mPixels.resize(needed);
}

unsigned char* ArgbImage::Bytes()
{
  if (mWidth == 0 || mHeight == 0) return nullptr;
  return reinterpret_cast<unsigned char*>(mPixels.data());
}

void ArgbImage::FillRect(int x, int y, int width, int height, Argb colour)
{
  const int x0 = std::max(x, 0);
  const int x1 = std::min(x + width, mWidth);
  const int y0 = std::max(y, 0);
  const int y1 = std::min(y + height, mHeight);
  // A rectangle wholly outside at the left or right gives x1 below x0; the max turns that into an
  // empty fill.
  for (int row = y0; row < y1; ++row)
    std::fill(Row(row) + x0, Row(row) + std::max(x0, x1), colour);
}
