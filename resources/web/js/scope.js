'use strict';

const SCOPE_POINTS = 512;
const SCOPE_HEADROOM = 0.92; // full scale sits just inside the frame
// Diagonal offsets in CSS pixels of the strokes that make up the trace and its glow.
const SCOPE_TRACE_SHIFTS = [0, 0.6];
const SCOPE_GLOW_SHIFTS = [-1.1, 1.7];
// How far the strokes reach beyond the trace's points, in CSS pixels.
const SCOPE_STROKE_REACH = Math.max(...SCOPE_TRACE_SHIFTS.map(Math.abs), ...SCOPE_GLOW_SHIFTS.map(Math.abs)) + 1;
const SCOPE_WELL_COLOUR = '#0c0d0f'; // shows in the rounded corners

// Face of the scope: dark glass with a faint central glow, ten by eight divisions, a brighter
// centre line and shaded edges.
function drawGraticule(canvas, width, height, ratio) {
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { alpha: false });
  ctx.fillStyle = SCOPE_WELL_COLOUR;
  ctx.fillRect(0, 0, width, height);
  ctx.beginPath();
  ctx.roundRect(0, 0, width, height, 4 * ratio);
  ctx.clip();
  ctx.fillStyle = '#0b100d';
  ctx.fillRect(0, 0, width, height);
  const glow = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, 0.63 * Math.hypot(width, height) / 2);
  glow.addColorStop(0, 'rgba(255, 170, 60, 0.06)');
  glow.addColorStop(1, 'rgba(255, 170, 60, 0)');
  ctx.fillStyle = glow;
  ctx.fillRect(0, 0, width, height);
  const line = Math.max(1, Math.round(ratio));
  ctx.fillStyle = 'rgba(255, 190, 90, 0.11)';
  for (let i = 0; i < 10; i++) ctx.fillRect(Math.round((i * width) / 10), 0, line, height);
  for (let j = 0; j < 8; j++) ctx.fillRect(0, Math.round((j * height) / 8), width, line);
  ctx.fillStyle = 'rgba(255, 190, 90, 0.2)';
  ctx.fillRect(0, Math.round(height / 2), width, line);
  const shade = Math.min(width, height, 18 * ratio);
  const edges = [
    [0, 0, 0, shade, 0, 0, width, shade],
    [0, height, 0, height - shade, 0, height - shade, width, shade],
    [0, 0, shade, 0, 0, 0, shade, height],
    [width, 0, width - shade, 0, width - shade, 0, shade, height],
  ];
  for (const [x0, y0, x1, y1, x, y, w, h] of edges) {
    const edge = ctx.createLinearGradient(x0, y0, x1, y1);
    edge.addColorStop(0, 'rgba(0, 0, 0, 0.7)');
    edge.addColorStop(1, 'rgba(0, 0, 0, 0)');
    ctx.fillStyle = edge;
    ctx.fillRect(x, y, w, h);
  }
}

function sameTrace(a, b) {
  if (a.length !== b.length) return false;
  for (let k = 0; k < a.length; k++) if (a[k] !== b[k] && !(a[k] !== a[k] && b[k] !== b[k])) return false;
  return true;
}

// Oscilloscope: the trace on a transparent canvas above an opaque one holding the graticule.
// In WebKit's software rendering every repaint of the trace repaints whatever lies beneath it,
// so the graticule, glow and shade are painted once per size into that canvas instead of being
// CSS gradients and blurred shadows. The trace is drawn only when a trace arrives or the canvas
// changes size, never per animation frame.
class Scope {
  // Without drawsTrace only the graticule is painted: the trace is drawn over the page elsewhere.
  constructor(canvas, grid, { drawsTrace = true } = {}) {
    this.canvas = canvas;
    this.drawsTrace = drawsTrace;
    this.grid = grid;
    this.context = canvas.getContext('2d', { alpha: true });
    this.points = new Float32Array(SCOPE_POINTS);
    this.ratio = 1;
    this.band = null; // rows of the canvas the drawn trace covers
    this.styles = getComputedStyle(canvas);
    this.glowColour = this.styles.getPropertyValue('--trace-glow').trim() || 'rgba(255, 178, 62, 0.28)';
    this.traceColour = this.styles.getPropertyValue('--trace').trim() || '#ffc25a';
    this.resize();
    new ResizeObserver(() => this.resize()).observe(canvas);
  }

  resize() {
    const { ratio, width, height } = canvasBackingSize(this.canvas);
    if (width === this.canvas.width && height === this.canvas.height && ratio === this.ratio) return;
    this.ratio = ratio;
    this.canvas.width = width;
    this.canvas.height = height;
    this.band = null;
    if (this.grid) drawGraticule(this.grid, width, height, ratio);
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

  // Only the rows the old trace covered are cleared and only the new trace is drawn, so the
  // area WebKit repaints is the band the two traces span, not the whole canvas.
  draw() {
    if (!this.drawsTrace) return;
    const ctx = this.context;
    const { width, height } = this.canvas;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (this.band) ctx.clearRect(0, this.band.top, width, this.band.bottom - this.band.top);
    else ctx.clearRect(0, 0, width, height);
    const points = this.points;
    const step = (width - 1) / (SCOPE_POINTS - 1);
    const path = new Path2D();
    let y = this.yOf(points[0]);
    let top = y;
    let bottom = y;
    path.moveTo(0, y);
    for (let k = 1; k < SCOPE_POINTS; k++) {
      y = this.yOf(points[k]);
      if (y < top) top = y;
      else if (y > bottom) bottom = y;
      path.lineTo(k * step, y);
    }
    // Lines wider than one device pixel leave the rasteriser's hairline path and cost several
    // times more, so the thick, glowing trace is built from shifted one-pixel strokes.
    ctx.lineWidth = 1;
    ctx.strokeStyle = this.glowColour;
    this.strokeShifted(path, SCOPE_GLOW_SHIFTS);
    ctx.strokeStyle = this.traceColour;
    this.strokeShifted(path, SCOPE_TRACE_SHIFTS);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const reach = Math.ceil(SCOPE_STROKE_REACH * this.ratio) + 2;
    this.band = { top: Math.max(0, Math.floor(top) - reach), bottom: Math.min(height, Math.ceil(bottom) + reach) };
  }

  strokeShifted(path, shifts) {
    const ctx = this.context;
    for (const shift of shifts) {
      ctx.setTransform(1, 0, 0, 1, shift * this.ratio, shift * this.ratio);
      ctx.stroke(path);
    }
  }
}
