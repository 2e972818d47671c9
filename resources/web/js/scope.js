'use strict';

const SCOPE_POINTS = 512;
const SCOPE_HEADROOM = 0.92; // full scale sits just inside the frame
// Diagonal offsets in CSS pixels of the strokes that make up the trace and its glow.
const SCOPE_TRACE_SHIFTS = [0, 0.6];
const SCOPE_GLOW_SHIFTS = [-1.1, 1.7];

function sameTrace(a, b) {
  if (a.length !== b.length) return false;
  for (let k = 0; k < a.length; k++) if (a[k] !== b[k] && !(a[k] !== a[k] && b[k] !== b[k])) return false;
  return true;
}

// Oscilloscope trace on a transparent canvas; the graticule is the element's CSS background.
// It draws only when a trace arrives or the canvas changes size, never per animation frame.
class Scope {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: true });
    this.points = new Float32Array(SCOPE_POINTS);
    this.ratio = 1;
    this.styles = getComputedStyle(canvas);
    this.glowColour = this.styles.getPropertyValue('--trace-glow').trim() || 'rgba(255, 178, 62, 0.28)';
    this.traceColour = this.styles.getPropertyValue('--trace').trim() || '#ffc25a';
    this.resize();
    new ResizeObserver(() => this.resize()).observe(canvas);
  }

  resize() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(this.canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(this.canvas.clientHeight * ratio));
    if (width === this.canvas.width && height === this.canvas.height && ratio === this.ratio) return;
    this.ratio = ratio;
    this.canvas.width = width;
    this.canvas.height = height;
    this.draw();
  }

  // `points` is a Float32Array of SCOPE_POINTS samples, oldest first, nominally -1..1. A trace
  // equal to the one shown (silence, a stopped or bypassed effect) is not drawn again.
  show(points) {
    if (sameTrace(points, this.points)) return;
    this.points = points;
    this.draw();
  }

  // Canvas y of trace point k; shared with the tests' idea of where the trace lies.
  yOf(sample) {
    const half = this.canvas.height / 2;
    const v = Number.isFinite(sample) ? Math.max(-1, Math.min(1, sample)) : 0;
    return half - v * half * SCOPE_HEADROOM;
  }

  draw() {
    const ctx = this.context;
    const { width, height } = this.canvas;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, width, height);
    const points = this.points;
    const step = (width - 1) / (SCOPE_POINTS - 1);
    const path = new Path2D();
    path.moveTo(0, this.yOf(points[0]));
    for (let k = 1; k < SCOPE_POINTS; k++) path.lineTo(k * step, this.yOf(points[k]));
    // Lines wider than one device pixel leave the rasteriser's hairline path and cost several
    // times more, so the thick, glowing trace is built from shifted one-pixel strokes.
    ctx.lineWidth = 1;
    ctx.strokeStyle = this.glowColour;
    this.strokeShifted(path, SCOPE_GLOW_SHIFTS);
    ctx.strokeStyle = this.traceColour;
    this.strokeShifted(path, SCOPE_TRACE_SHIFTS);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  }

  strokeShifted(path, shifts) {
    const ctx = this.context;
    for (const shift of shifts) {
      ctx.setTransform(1, 0, 0, 1, shift * this.ratio, shift * this.ratio);
      ctx.stroke(path);
    }
  }
}
