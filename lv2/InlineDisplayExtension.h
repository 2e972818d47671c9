#pragma once

// Ardour's inline-display extension, declared from its published facts (no system header
// carries it). A host that shows a small live picture in its mixer strip gives the feature
// kInlineDisplayQueueDrawUri and asks for the extension data kInlineDisplayInterfaceUri.
#include <lv2/core/lv2.h>

#include <cstdint>

#define BRACKLE_INLINE_DISPLAY_PREFIX "http://harrisonconsoles.com/lv2/inlinedisplay#"
inline constexpr const char* kInlineDisplayQueueDrawUri =
    BRACKLE_INLINE_DISPLAY_PREFIX "queue_draw";
inline constexpr const char* kInlineDisplayInterfaceUri = BRACKLE_INLINE_DISPLAY_PREFIX "interface";

// The feature's data: queue_draw(handle) asks the host to call render soon. Callable from run().
struct InlineDisplayQueueDraw
{
  void* handle;
  void (*queue_draw)(void* handle);
};

// `height` rows of `stride` bytes, each `width` ARGB32 pixels, premultiplied, native byte
// order. Owned by the plug-in; valid until the next render or cleanup.
struct InlineDisplaySurface
{
  unsigned char* data;
  int width;
  int height;
  int stride;
};

// The extension data. render runs on the host's GUI thread; null for no picture.
struct InlineDisplayInterface
{
  InlineDisplaySurface* (*render)(LV2_Handle instance, std::uint32_t width,
                                  std::uint32_t max_height);
};
