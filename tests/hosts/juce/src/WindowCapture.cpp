/*
 * Reads a window's pixels over its own X connection, converts them to RGB and encodes them as PNG.
 * The X image and connection are released before any file work, so later failures leave nothing of
 * X to free.
 */
#include "WindowCapture.h"

#include "JuceHeaders.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace
{
// Extracts one colour component and scales it to 0..255. For the mask 0xF800 the shift is 11 and
// the top value 31, so a component of 16 becomes 131. A zero mask gives 0 and skips a shift by the
// full width of the type.
juce::uint8 Channel(unsigned long pixel, unsigned long mask)
{
  const int shift = mask == 0 ? 0 : std::countr_zero(mask);
  const unsigned long top = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  return static_cast<juce::uint8>(top == 0 ? 0 : value * 255 / top);
}
} // namespace

bool CaptureWindowToPng(unsigned long window, const std::string& path, std::string& error)
{
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
  {
    error = "cannot open the X display";
    return false;
  }
  XWindowAttributes attributes{};
  // Stays null when the attributes cannot be read, so one branch handles both failures.
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) != 0)
    image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr)
  {
    XCloseDisplay(display);
    error = "cannot read the window's pixels";
    return false;
  }
  juce::Image picture(juce::Image::RGB, attributes.width, attributes.height, false);
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x)
    {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.setPixelAt(x, y,
                         juce::Colour(Channel(pixel, image->red_mask),
                                      Channel(pixel, image->green_mask),
                                      Channel(pixel, image->blue_mask)));
    }
  XDestroyImage(image);
  XCloseDisplay(display);

  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
  // A JUCE file stream appends to an existing file, so the old one has to go first.
  file.deleteFile();
  juce::FileOutputStream stream(file);
  juce::PNGImageFormat png;
  if (!stream.openedOk() || !png.writeImageToStream(picture, stream))
  {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
