#pragma once

#include "MeterBallistics.h"
#include "ScopeDescription.h"
#include "ScopePacer.h"
#include "TraceGeometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _JSCValue JSCValue;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// The scope's trace and the meter's bar of one view, drawn by this process over its web view
// once the page has described them: WebKit repaints with a fixed cost per update however little
// changes, while a cairo stroke over the view's own backing store costs a fraction of it. The
// page stays the editor: it paints the static parts (graticule, unlit track, readout, clip
// lamp) and says where both lie and how they look; this object asks the plug-in for traces as
// the page would (the page's own request message, paced by the display's frames), takes the
// replies the plug-in sends for the page, draws only the rows that change, and gives the page
// the meter's readings a few times a second. A page that never describes them (another page,
// or BRACKLE_PAGE_DRAWS_SCOPE=1 in the environment) keeps drawing and polling itself.
class NativeScope final : private ScopePacer::Client
{
public:
  using MessageSink = std::function<void(const char* json)>;

  // toPlugin sends a message as the page's script messages reach the plug-in.
  explicit NativeScope(MessageSink toPlugin);
  ~NativeScope();
  NativeScope(const NativeScope&) = delete;
  NativeScope& operator=(const NativeScope&) = delete;

  // Before the view is made: the announcement at document start and the page's channel.
  void Prepare(WebKitUserContentManager* content);
  void Attach(WebKitWebView* view);
  // A page starts loading: back to the page's own drawing until it describes the scope again.
  void PageLoading();
  void SetHidden(bool hidden);
  // True when the script is a scope reply this object took instead of the page.
  bool TakeScript(const std::string& script);

  // From the signal handlers.
  void OnDescription(JSCValue* description);
  void OnDraw(cairo_t* cr);
  bool OnTick(int64_t frameTimeUs);
  void OnReplyTimer();

private:
  struct MeterRows
  {
    int cover = 0;    // first lit row
    int holdTop = -1; // first row of the hold mark, -1 for none
    bool operator==(const MeterRows&) const = default;
  };

  void SendRequest() override;
  void WantFrames() override;
  bool Animate(int64_t nowUs) override;

  void Start();
  void Stop();
  void ShowTrace(const float* points);
  void ShowMeter();
  void SendReading(int64_t nowUs);
  MeterRows RowsOfMeter() const;
  int HoldRows() const;
  void Invalidate(const ScopeDescription::Area& area, int top, int bottom);
  void DrawTrace(cairo_t* cr);
  void RenderTrace();
  void DropTraceImage();
  void DrawMeter(cairo_t* cr);
  // An area's box in the view's device pixels, snapped to whole pixels as WebKit places the
  // canvas's picture.
  struct DeviceBox
  {
    int left = 0, top = 0, right = 0, bottom = 0;
    double scale = 1; // device pixels per view coordinate
  };
  DeviceBox BoxOf(const ScopeDescription::Area& area) const;
  void Enter(cairo_t* cr, const ScopeDescription::Area& area) const;

  MessageSink mToPlugin;
  ScopePacer mPacer{*this};
  MeterBallistics mMeter;
  WebKitWebView* mView = nullptr;
  WebKitUserContentManager* mContent = nullptr;
  unsigned long mMessageHandler = 0;
  unsigned long mDrawHandler = 0;
  unsigned mTick = 0;
  unsigned mReplyTimer = 0;
  bool mDescribed = false;
  bool mHidden = false;

  ScopeDescription mLook;
  std::vector<float> mShown; // the trace drawn
  TraceRows mBand;
  // The trace as the view's device pixels show it, over a transparent ground: cairo's own
  // rasteriser strokes it in this process, and the X server only blends the rows drawn again
  // (it would otherwise rasterise every anti-aliased segment as trapezoids itself).
  cairo_surface_t* mTraceImage = nullptr;
  bool mTraceImageStale = true;
  DeviceBox mTraceImageBox;

  MeterRows mMeterShown;

  static constexpr int64_t kReadingIntervalUs = 250000;
  int64_t mReadingSentAt = 0;
  std::string mReadingSent;
  bool mReadingPending = false;
};
