'use strict';

// Where the editor's host process draws the trace and the meter's bar itself over the page, it
// says so before any page script runs: window.BRACKLE_NATIVE_SCOPE is then a function that takes
// a description of both. The page keeps painting their static parts (graticule, unlit track),
// stops polling, and describes where they lie, in CSS pixels of the viewport and in canvas
// pixels, and how they look, whenever layout changes; the host asks the plug-in with `request`,
// takes the replies tagged `replyTag` and reports meter readings back (nativeMeterReading).
function nativeScopeSink() {
  return typeof window.BRACKLE_NATIVE_SCOPE === 'function' ? window.BRACKLE_NATIVE_SCOPE : null;
}

class NativeScopeLink {
  constructor(sink, { scopeCanvas, meterCanvas, scope, request, replyTag }) {
    this.sink = sink;
    this.scopeCanvas = scopeCanvas;
    this.meterCanvas = meterCanvas;
    this.scope = scope;
    this.request = request;
    this.replyTag = replyTag;
    this.sent = '';
    this.frame = 0;
    const follow = () => this.schedule();
    const observer = new ResizeObserver(follow);
    observer.observe(scopeCanvas);
    observer.observe(meterCanvas);
    observer.observe(document.documentElement);
    window.addEventListener('resize', follow);
    this.post();
  }

  // Once per frame at most, after every resize handler of the frame has run.
  schedule() {
    if (!this.frame) this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.post();
    });
  }

  // The box the canvas's pixels are stretched over (the canvases have no border or padding).
  static area(canvas) {
    const box = canvas.getBoundingClientRect();
    const { ratio, width, height } = canvasBackingSize(canvas);
    return {
      x: box.left,
      y: box.top,
      width: box.width,
      height: box.height,
      pixelWidth: width,
      pixelHeight: height,
      ratio,
    };
  }

  describe() {
    return {
      request: this.request,
      replyTag: this.replyTag,
      scope: {
        ...NativeScopeLink.area(this.scopeCanvas),
        points: SCOPE_POINTS,
        headroom: SCOPE_HEADROOM,
        trace: this.scope.traceColour,
        glow: this.scope.glowColour,
        traceShifts: SCOPE_TRACE_SHIFTS,
        glowShifts: SCOPE_GLOW_SHIFTS,
        reach: SCOPE_STROKE_REACH,
      },
      meter: {
        ...NativeScopeLink.area(this.meterCanvas),
        litStops: METER_LIT_STOPS,
        edge: METER_TRACK_EDGE,
        hold: METER_HOLD_COLOUR,
        holdCssPx: METER_HOLD_CSS_PX,
        floorDb: METER_FLOOR_DB,
        fallDbPerS: METER_FALL_DB_PER_S,
        holdMs: METER_HOLD_MS,
      },
    };
  }

  post() {
    const description = this.describe();
    const text = JSON.stringify(description);
    if (text === this.sent) return;
    this.sent = text;
    this.sink(description);
  }
}
