/*
 * Paints a scope trace and a peak meter over a web page's own pixels, at the places and in the
 * colours the page posts in a description. Prepare must come before Attach, which does nothing
 * without the content manager kept there. A description starts the pacer and the reply timer;
 * TakeScript then decodes each reply into the shown trace and the meter, and Animate moves the
 * meter between replies. These only store state and queue the changed rows for repainting, and
 * OnDraw paints from that state. A new page load clears it until the next description.
 */
#include "NativeScope.h"

#include "ArbitraryMessageScript.h"
#include "Hairline.h"
#include "ScopeDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace
{
constexpr unsigned kReplyCheckMs = 250;

// The handler name here must match the signal detail and the name registered in Prepare, or the
// page's description arrives nowhere.
constexpr const char* kAnnouncement =
    "window.BRACKLE_NATIVE_SCOPE = function (d) "
    "{ window.webkit.messageHandlers.nativeScope.postMessage(d); };";

// A number for a page script, whatever the process locale; null for no level.
std::string ScriptNumber(double value)
{
  // Silence is minus infinity, which has no numeric literal that formatting could write into the
  // script.
  if (!std::isfinite(value)) return "null";
  char text[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_formatd(text, sizeof text, "%.3f", value);
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void OnDescriptionSignal(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value && jsc_value_is_object(value)) static_cast<NativeScope*>(self)->OnDescription(value);
}
G_GNUC_END_IGNORE_DEPRECATIONS

gboolean OnDrawSignal(GtkWidget*, cairo_t* cr, gpointer self)
{
  // Returning FALSE lets the view's other draw handlers run.
  static_cast<NativeScope*>(self)->OnDraw(cr);
  return FALSE;
}

gboolean OnTickCallback(GtkWidget*, GdkFrameClock* clock, gpointer self)
{
  return static_cast<NativeScope*>(self)->OnTick(gdk_frame_clock_get_frame_time(clock))
             ? G_SOURCE_CONTINUE
             : G_SOURCE_REMOVE;
}

// Keeps repeating until Stop removes it by its id, so the id stays valid as long as mReplyTimer is
// set.
gboolean OnReplyTimerCallback(gpointer self)
{
  static_cast<NativeScope*>(self)->OnReplyTimer();
  return G_SOURCE_CONTINUE;
}
} // namespace

NativeScope::NativeScope(MessageSink toPlugin) : mToPlugin(std::move(toPlugin)) {}

// The timer, the tick callback and both signal handlers carry a bare pointer to this object, so
// all are taken off here. The weak pointer goes too, or the view's later end would write into
// freed memory.
NativeScope::~NativeScope()
{
  Stop();
  DropTraceImage();
  if (mView)
  {
    if (mDrawHandler) g_signal_handler_disconnect(mView, mDrawHandler);
    g_object_remove_weak_pointer(G_OBJECT(mView), reinterpret_cast<gpointer*>(&mView));
  }
  if (mContent)
  {
    if (mMessageHandler) g_signal_handler_disconnect(mContent, mMessageHandler);
    g_object_unref(mContent);
  }
}

void NativeScope::Prepare(WebKitUserContentManager* content)
{
  const char* pageDraws = std::getenv("BRACKLE_PAGE_DRAWS_SCOPE");
  // With exactly "1" nothing is announced to the page and mContent stays null, which also turns
  // Attach into a no-op.
  if (pageDraws && std::strcmp(pageDraws, "1") == 0) return;
  mContent = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
  WebKitUserScript* script =
      webkit_user_script_new(kAnnouncement, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The handler must be connected before the channel is registered.
  mMessageHandler = g_signal_connect(content, "script-message-received::nativeScope",
                                     G_CALLBACK(OnDescriptionSignal), this);
  webkit_user_content_manager_register_script_message_handler(content, "nativeScope");
}

void NativeScope::Attach(WebKitWebView* view)
{
  if (!mContent) return;
  mView = view;
  // The view may be destroyed first; mView then becomes null by itself, which is why the methods
  // here test it before use.
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&mView));
  // After WebKit's own handler: the trace goes over the page's pixels of the same update.
  mDrawHandler = g_signal_connect_after(view, "draw", G_CALLBACK(OnDrawSignal), this);
}

// Until the new page describes itself, TakeScript refuses replies and OnDraw paints nothing.
// Forgetting the last reading matters as well: the new page would otherwise not be told a value
// equal to the one its predecessor got.
void NativeScope::PageLoading()
{
  Stop();
  mDescribed = false;
  mShown.clear();
  mBand = {};
  DropTraceImage();
  mMeter = MeterBallistics();
  mMeterShown = {};
  mReadingSent.clear();
  mReadingPending = false;
}

void NativeScope::SetHidden(bool hidden)
{
  mHidden = hidden;
  if (hidden)
    Stop();
  else
    Start();
}

// May be called at any time: it waits for a description, a visible state and a view, and the test
// for a running pacer keeps a second timer from overwriting the first one's id.
void NativeScope::Start()
{
  if (!mDescribed || mHidden || !mView || mPacer.Running()) return;
  mReplyTimer = g_timeout_add(kReplyCheckMs, OnReplyTimerCallback, this);
  mPacer.Start(g_get_monotonic_time());
}

void NativeScope::Stop()
{
  mPacer.Stop();
  if (mReplyTimer) g_source_remove(mReplyTimer);
  mReplyTimer = 0;
  // Without a view there is nothing to remove, as a tick callback goes with its widget.
  if (mTick && mView) gtk_widget_remove_tick_callback(GTK_WIDGET(mView), mTick);
  mTick = 0;
}

void NativeScope::OnDescription(JSCValue* description)
{
  ScopeDescription look;
  // A description that can't be read leaves the previous one in force.
  if (!ReadScopeDescription(description, look)) return;
  // Every stroke is drawn again at the new place and size.
  const ScopeDescription::Area oldScope = mLook.scope, oldMeter = mLook.meter;
  mLook = std::move(look);
  mMeter.Configure({mLook.floorDb, mLook.fallDbPerS, mLook.holdMs});
  // Before any reply the page shows a flat trace, as its own scope does.
  if (mShown.size() != mLook.points) mShown.assign(mLook.points, 0.f);
  // The band and the meter rows are brought up to date directly, without ShowTrace or ShowMeter,
  // because both areas are invalidated whole below. Later changes compare against these values to
  // find the rows to repaint.
  mBand = TraceRowsOf(mShown.data(), mShown.size(), mLook.scope.pixelHeight,
                      static_cast<float>(mLook.headroom),
                      static_cast<float>(mLook.reach * mLook.scope.ratio));
  mMeterShown = RowsOfMeter();
  DropTraceImage();
  if (mDescribed)
  {
    Invalidate(oldScope, 0, oldScope.pixelHeight);
    Invalidate(oldMeter, 0, oldMeter.pixelHeight);
  }
  Invalidate(mLook.scope, 0, mLook.scope.pixelHeight);
  Invalidate(mLook.meter, 0, mLook.meter.pixelHeight);
  // Set before Start, which does nothing while there is no description.
  mDescribed = true;
  Start();
}

void NativeScope::SendRequest()
{
  mToPlugin(mLook.request.c_str());
}

// At most one tick callback is installed; a further call while it runs changes nothing.
void NativeScope::WantFrames()
{
  if (!mTick && mView)
    mTick = gtk_widget_add_tick_callback(GTK_WIDGET(mView), OnTickCallback, this, nullptr);
}

bool NativeScope::OnTick(int64_t frameTimeUs)
{
  const bool more = mPacer.Frame(frameTimeUs);
  // Returning false makes GTK remove the callback, so the id is forgotten here; Stop would
  // otherwise remove it a second time, and WantFrames would never install a new one.
  if (!more) mTick = 0;
  return more;
}

void NativeScope::OnReplyTimer()
{
  mPacer.CheckReply(g_get_monotonic_time());
}

// The meter counts in milliseconds, the frame clock in microseconds. A reading held back by the
// rate limit also asks for more frames, so that it is still sent after the bar has come to rest.
bool NativeScope::Animate(int64_t nowUs)
{
  const bool moving = mMeter.Advance(static_cast<double>(nowUs) / 1000);
  ShowMeter();
  SendReading(nowUs);
  return moving || mReadingPending;
}

// A malformed reply counts as a reply, as on the page: the next frame asks again.
bool NativeScope::TakeScript(const std::string& script)
{
  ArbitraryMessageScript call;
  // The reply tag comes from the description, so without one no script can be recognised; false
  // means the script was not a reply for this scope.
  if (!mDescribed || !ParseArbitraryMessageScript(script, call) || call.msgTag != mLook.replyTag)
    return false;
  mPacer.Replied();
  const std::string base64(call.base64);
  gsize size = 0;
  guchar* bytes = base64.empty() ? nullptr : g_base64_decode(base64.c_str(), &size);
  // The payload is the trace points followed by the peak, as 32-bit floats: 512 points need 4 *
  // 513 = 2052 bytes. Shorter data is ignored, and bytes beyond that are not read.
  if (bytes && size >= 4 * (mLook.points + 1))
  {
    std::vector<float> values(mLook.points + 1);
    for (size_t k = 0; k < values.size(); ++k)
    {
      const guchar* p = bytes + 4 * k;
      // Assembled from little-endian bytes, whatever the machine's own order: 00 00 80 3F gives
      // 0x3F800000, which is 1.0.
      const uint32_t bits =
          uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      std::memcpy(&values[k], &bits, sizeof bits);
    }
    ShowTrace(values.data());
    const int64_t now = g_get_monotonic_time();
    mMeter.Push(values[mLook.points], static_cast<double>(now) / 1000);
    ShowMeter();
    SendReading(now);
  }
  g_free(bytes);
  return true;
}

// Only the rows the old trace covered and the rows of the new one are drawn again.
void NativeScope::ShowTrace(const float* points)
{
  // An unchanged trace costs neither a repaint nor a new image.
  if (mShown.size() == mLook.points && SameTrace(points, mShown.data(), mLook.points)) return;
  mShown.assign(points, points + mLook.points);
  // The image is only marked here and rendered at the next draw, so several replies between two
  // draws cost one rendering.
  mTraceImageStale = true;
  const TraceRows rows =
      TraceRowsOf(points, mLook.points, mLook.scope.pixelHeight, static_cast<float>(mLook.headroom),
                  static_cast<float>(mLook.reach * mLook.scope.ratio));
  const TraceRows old = mBand;
  mBand = rows;
  if (old.bottom > old.top) Invalidate(mLook.scope, old.top, old.bottom);
  Invalidate(mLook.scope, rows.top, rows.bottom);
}

int NativeScope::HoldRows() const
{
  // A mark of 2 CSS pixels at a ratio of 1.5 is 3 canvas rows; it never gets thinner than one.
  return std::max(1, static_cast<int>(std::lround(mLook.holdCssPx * mLook.meter.ratio)));
}

NativeScope::MeterRows NativeScope::RowsOfMeter() const
{
  // Rows count from the top, so cover is the unlit part above the bar. On 200 rows a level
  // fraction of 0.75 gives cover 50, and silence gives 200. A holdTop of -1 means there is no
  // mark.
  const int height = mLook.meter.pixelHeight;
  const double hold = mMeter.HoldFraction();
  return {static_cast<int>(std::lround((1 - mMeter.LevelFraction()) * height)),
          hold > 0 ? static_cast<int>(std::lround((1 - hold) * height)) : -1};
}

// The rows between the old and the new top of the bar, and those of the old and new hold mark.
void NativeScope::ShowMeter()
{
  const MeterRows next = RowsOfMeter();
  const MeterRows old = mMeterShown;
  if (next == old) return;
  mMeterShown = next;
  // A bar falling from row 50 to row 80 repaints only rows 50 to 79.
  if (next.cover != old.cover)
    Invalidate(mLook.meter, std::min(old.cover, next.cover), std::max(old.cover, next.cover));
  if (next.holdTop != old.holdTop)
  {
    if (old.holdTop >= 0) Invalidate(mLook.meter, old.holdTop, old.holdTop + HoldRows());
    if (next.holdTop >= 0) Invalidate(mLook.meter, next.holdTop, next.holdTop + HoldRows());
  }
}

// The page shows the hold as its readout and latches the clip lamp; it hears of a change at
// most every kReadingIntervalUs (each reading costs a WebKit repaint), and of the last one
// before the meter settles.
void NativeScope::SendReading(int64_t nowUs)
{
  // Taking the clip clears its latch, so both early returns below must let a clipped reading
  // through, or the page would never hear of it.
  const bool clipped = mMeter.TakeClipped();
  // Rounding to whole dB for the level and tenths for the hold makes small movements yield the
  // same text, which is then not sent again.
  const std::string reading = ScriptNumber(std::round(mMeter.LevelDb())) + ", " +
                              ScriptNumber(std::round(mMeter.HoldDb() * 10) / 10);
  if (!clipped && reading == mReadingSent)
  {
    mReadingPending = false;
    return;
  }
  if (!clipped && nowUs - mReadingSentAt < kReadingIntervalUs)
  {
    // Animate reports this as unfinished, which brings the reading back here on a later frame.
    mReadingPending = true;
    return;
  }
  mReadingPending = false;
  mReadingSent = reading;
  mReadingSentAt = nowUs;
  if (!mView) return;
  const std::string script =
      "nativeMeterReading(" + reading + ", " + (clipped ? "true" : "false") + ")";
  webkit_web_view_evaluate_javascript(mView, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Converts the page's CSS pixels to device pixels; needs a view. Each edge is rounded by itself
// instead of rounding the width: at zoom 1 and scale 2, x 10.3 and width 100.5 give left 21 and
// right 222.
NativeScope::DeviceBox NativeScope::BoxOf(const ScopeDescription::Area& area) const
{
  DeviceBox box;
  box.scale = gtk_widget_get_scale_factor(GTK_WIDGET(mView));
  const double zoom = webkit_web_view_get_zoom_level(mView) * box.scale;
  box.left = static_cast<int>(std::lround(area.x * zoom));
  box.top = static_cast<int>(std::lround(area.y * zoom));
  box.right = static_cast<int>(std::lround((area.x + area.width) * zoom));
  box.bottom = static_cast<int>(std::lround((area.y + area.height) * zoom));
  return box;
}

// Rows top..bottom (exclusive) of an area's canvas, in the view's coordinates, a pixel wider
// each way for the edges' anti-aliasing.
void NativeScope::Invalidate(const ScopeDescription::Area& area, int top, int bottom)
{
  if (!mView || bottom <= top) return;
  const DeviceBox box = BoxOf(area);
  // The box's height in device pixels may differ from the canvas's own row count, so a row can be
  // a fraction of a device pixel.
  const double rowHeight = static_cast<double>(box.bottom - box.top) / area.pixelHeight;
  const int x0 = static_cast<int>(std::floor(box.left / box.scale)) - 1;
  const int x1 = static_cast<int>(std::ceil(box.right / box.scale)) + 1;
  // Rounded outwards: with scale 2, box top 21 and a row height of 1, rows 10 to 20 become 15.5 to
  // 20.5, then 15 to 21, and with the margin 14 to 22.
  const int y0 = static_cast<int>(std::floor((box.top + top * rowHeight) / box.scale)) - 1;
  const int y1 = static_cast<int>(std::ceil((box.top + bottom * rowHeight) / box.scale)) + 1;
  gtk_widget_queue_draw_area(GTK_WIDGET(mView), x0, y0, x1 - x0, y1 - y0);
}

// User space becomes the area's canvas pixels, clipped to the canvas.
void NativeScope::Enter(cairo_t* cr, const ScopeDescription::Area& area) const
{
  // The order matters: the offset is in device pixels, so it comes after the widget scale is
  // undone and before the canvas scale. The caller saves and restores the context, since transform
  // and clip stay in effect.
  const DeviceBox box = BoxOf(area);
  cairo_scale(cr, 1 / box.scale, 1 / box.scale);
  cairo_translate(cr, box.left, box.top);
  cairo_scale(cr, static_cast<double>(box.right - box.left) / area.pixelWidth,
              static_cast<double>(box.bottom - box.top) / area.pixelHeight);
  cairo_rectangle(cr, 0, 0, area.pixelWidth, area.pixelHeight);
  cairo_clip(cr);
}

void NativeScope::OnDraw(cairo_t* cr)
{
  if (!mDescribed || !mView) return;
  DrawTrace(cr);
  DrawMeter(cr);
}

void NativeScope::DropTraceImage()
{
  if (mTraceImage) cairo_surface_destroy(mTraceImage);
  mTraceImage = nullptr;
  mTraceImageStale = true;
}

void NativeScope::DrawTrace(cairo_t* cr)
{
  // One point makes no line, and RenderTrace divides by the number of points less one.
  if (mShown.size() < 2) return;
  const DeviceBox box = BoxOf(mLook.scope);
  const int width = box.right - box.left, height = box.bottom - box.top;
  if (width <= 0 || height <= 0) return;
  const DeviceBox& had = mTraceImageBox;
  if (!mTraceImage || box.left != had.left || box.top != had.top || box.right != had.right ||
      box.bottom != had.bottom || box.scale != had.scale)
  {
    // This also marks the image stale, so the new, empty one is rendered below.
    DropTraceImage();
    mTraceImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    mTraceImageBox = box;
  }
  if (mTraceImageStale)
  {
    RenderTrace();
    mTraceImageStale = false;
  }
  cairo_save(cr);
  // One image pixel falls on one device pixel, so the hairlines are not resampled.
  cairo_scale(cr, 1 / box.scale, 1 / box.scale);
  cairo_set_source_surface(cr, mTraceImage, box.left, box.top);
  cairo_rectangle(cr, box.left, box.top, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
}

// As the page strokes it: one-pixel strokes of the same path, shifted diagonally by canvas
// pixels, the glow's first. A canvas draws such strokes as hairlines, and so does this, in a
// small fraction of the time cairo takes to stroke and rasterise them as polygons.
void NativeScope::RenderTrace()
{
  // Cairo wants a flush before its pixels are changed directly and a dirty mark afterwards. Its
  // stride is in bytes, while the hairline code gets it in pixels of four bytes.
  cairo_surface_flush(mTraceImage);
  PixelsARGB pixels{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(mTraceImage)),
                    cairo_image_surface_get_width(mTraceImage),
                    cairo_image_surface_get_height(mTraceImage),
                    cairo_image_surface_get_stride(mTraceImage) / 4};
  // Zero is fully transparent, so the page shows through wherever no stroke falls.
  std::fill_n(pixels.data, static_cast<size_t>(pixels.stride) * pixels.height, 0u);
  const double sx = static_cast<double>(pixels.width) / mLook.scope.pixelWidth;
  const double sy = static_cast<double>(pixels.height) / mLook.scope.pixelHeight;
  // The first point lies on pixel 0 and the last on the canvas's last one: 5 points on 101 pixels
  // are 25 apart.
  const double step = (mLook.scope.pixelWidth - 1.0) / static_cast<double>(mShown.size() - 1);
  const float headroom = static_cast<float>(mLook.headroom);
  std::vector<double> xs(mShown.size()), ys(mShown.size()), x(mShown.size()), y(mShown.size());
  for (size_t k = 0; k < mShown.size(); ++k)
  {
    xs[k] = static_cast<double>(k) * step;
    ys[k] = TraceY(mShown[k], mLook.scope.pixelHeight, headroom);
  }
  const auto strokes =
      [&](const std::vector<double>& shifts, const ScopeDescription::Colour& colour)
  {
    const Premultiplied premultiplied = PremultipliedOf(colour.r, colour.g, colour.b, colour.a);
    for (const double shift : shifts)
    {
      // The shift is turned into canvas pixels and added before the scaling to image pixels, so it
      // grows with the canvas.
      const double by = shift * mLook.scope.ratio;
      for (size_t k = 0; k < xs.size(); ++k)
      {
        x[k] = (xs[k] + by) * sx;
        y[k] = (ys[k] + by) * sy;
      }
      DrawHairlines(pixels, x.data(), y.data(), x.size(), premultiplied);
    }
  };
  strokes(mLook.glowShifts, mLook.glow);
  strokes(mLook.traceShifts, mLook.trace);
  cairo_surface_mark_dirty(mTraceImage);
}

// The lit look below the bar's top (the page keeps the striped one everywhere): the track's
// dark edge, the gradient inside it from the bottom up, and the hold mark over either look.
void NativeScope::DrawMeter(cairo_t* cr)
{
  const int width = mLook.meter.pixelWidth;
  const int height = mLook.meter.pixelHeight;
  const MeterRows rows = mMeterShown;
  // With no lit rows and no hold mark, the page's own picture stays as it is.
  if (rows.cover >= height && rows.holdTop < 0) return;
  cairo_save(cr);
  Enter(cr, mLook.meter);
  if (rows.cover < height)
  {
    const int edge = std::max(1, static_cast<int>(std::lround(mLook.meter.ratio)));
    cairo_set_source_rgba(cr, mLook.edge.r, mLook.edge.g, mLook.edge.b, mLook.edge.a);
    cairo_rectangle(cr, 0, rows.cover, width, height - rows.cover);
    cairo_fill(cr);
    // The gradient spans the whole track, not just the lit part, so a colour keeps its height
    // while the bar moves.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, height - edge, 0, edge);
    for (const auto& [offset, c] : mLook.litStops)
      cairo_pattern_add_color_stop_rgba(gradient, offset, c.r, c.g, c.b, c.a);
    cairo_set_source(cr, gradient);
    // The inside starts below the top edge or at the bar's top, whichever is lower. With 200 rows,
    // an edge of 1 and cover 50 it is 149 rows high; with cover 199 only the edge is drawn.
    const int top = std::max(edge, rows.cover);
    if (height - edge > top)
    {
      cairo_rectangle(cr, edge, top, width - 2 * edge, height - edge - top);
      cairo_fill(cr);
    }
    cairo_pattern_destroy(gradient);
  }
  if (rows.holdTop >= 0)
  {
    cairo_set_source_rgba(cr, mLook.hold.r, mLook.hold.g, mLook.hold.b, mLook.hold.a);
    cairo_rectangle(cr, 0, rows.holdTop, width, HoldRows());
    cairo_fill(cr);
  }
  cairo_restore(cr);
}
