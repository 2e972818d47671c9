#pragma once

#include "Argb.h"

#include <cstddef>
#include <vector>

// A picture of Width() × Height() pixels whose rows lie Stride() bytes apart. The pixel store
// only grows: a smaller size reuses it, so the bytes past the picture keep what they held.
class ArgbImage
{
public:
  // May allocate (GUI thread only).
  void Resize(int width, int height);

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int Stride() const { return mWidth * static_cast<int>(sizeof(Argb)); }
  // The first row; nullptr while the picture is empty.
  unsigned char* Bytes();

  Argb* Row(int y) { return mPixels.data() + static_cast<std::size_t>(y) * mWidth; }
  // Clipped to the picture.
  void FillRect(int x, int y, int width, int height, Argb colour);

private:
  std::vector<Argb> mPixels;
  int mWidth = 0;
  int mHeight = 0;
};
