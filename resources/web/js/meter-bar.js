'use strict';

// Colours of the lit bar from the bottom (0) to the top (1) of the track.
const METER_LIT_STOPS = [
  [0, '#2fae55'],
  [0.6, '#6ad35a'],
  [0.8, '#e8d13c'],
  [0.9, '#ff9a2e'],
  [1, '#ff3d2e'],
];
const METER_TRACK_EDGE = '#000';
const METER_STRIPE = '#0b0d0c';
const METER_STRIPE_GAP = '#090a0a';
const METER_STRIPE_CSS_PX = [2, 1]; // stripe and gap, repeating from the bottom
const METER_HOLD_COLOUR = '#fff3d6';
const METER_HOLD_CSS_PX = 2;

// The meter's bar on one canvas: lit from the bottom up to the level, striped above it, the
// hold mark a light line. Both looks of the track are painted once per size into canvases of
// their own; a reading then copies only the rows whose look changed, so WebKit repaints the
// strip between the old and the new level and the rows of the old and new hold mark, with no
// style or layout work at all.
class MeterBar {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.lit = document.createElement('canvas');
    this.unlit = document.createElement('canvas');
    this.ratio = 1;
    this.level = 0;
    this.hold = 0;
    this.shown = null; // the rows as painted: { cover, holdTop }
    this.resize();
    new ResizeObserver(() => this.resize()).observe(canvas);
  }

  resize() {
    const { ratio, width, height } = canvasBackingSize(this.canvas);
    if (this.shown && width === this.canvas.width && height === this.canvas.height && ratio === this.ratio) return;
    this.ratio = ratio;
    this.canvas.width = width;
    this.canvas.height = height;
    this.paintLooks(width, height);
    this.shown = null;
    this.paint();
  }

  paintLooks(width, height) {
    const edge = Math.max(1, Math.round(this.ratio));
    this.lit.width = this.unlit.width = width;
    this.lit.height = this.unlit.height = height;
    const lit = this.lit.getContext('2d', { alpha: false });
    lit.fillStyle = METER_TRACK_EDGE;
    lit.fillRect(0, 0, width, height);
    const gradient = lit.createLinearGradient(0, height - edge, 0, edge);
    for (const [offset, colour] of METER_LIT_STOPS) gradient.addColorStop(offset, colour);
    lit.fillStyle = gradient;
    lit.fillRect(edge, edge, width - 2 * edge, height - 2 * edge);

    const unlit = this.unlit.getContext('2d', { alpha: false });
    unlit.fillStyle = METER_STRIPE;
    unlit.fillRect(0, 0, width, height);
    unlit.fillStyle = METER_STRIPE_GAP;
    const [stripe, gap] = METER_STRIPE_CSS_PX.map((px) => px * this.ratio);
    for (let bottom = height - stripe; bottom > 0; bottom -= stripe + gap) {
      const top = Math.round(bottom - gap);
      unlit.fillRect(0, top, width, Math.round(bottom) - top);
    }
  }

  // `level` and `hold` are fractions of the track's height; a hold of 0 shows no mark.
  set(level, hold) {
    this.level = level;
    this.hold = hold;
    this.paint();
  }

  rowsOf(level, hold) {
    const height = this.canvas.height;
    return {
      cover: Math.round((1 - level) * height),
      holdTop: hold > 0 ? Math.round((1 - hold) * height) : null,
    };
  }

  paint() {
    const next = this.rowsOf(this.level, this.hold);
    const old = this.shown;
    this.shown = next;
    if (!old) {
      this.paintRows(0, this.canvas.height, next);
      return;
    }
    const holdRows = Math.max(1, Math.round(METER_HOLD_CSS_PX * this.ratio));
    if (next.cover !== old.cover) {
      this.paintRows(Math.min(old.cover, next.cover), Math.max(old.cover, next.cover), next);
    }
    if (next.holdTop !== old.holdTop) {
      if (old.holdTop !== null) this.paintRows(old.holdTop, old.holdTop + holdRows, next);
      if (next.holdTop !== null) this.paintRows(next.holdTop, next.holdTop + holdRows, next);
    }
  }

  // Rows top..bottom (exclusive) as the state shows them.
  paintRows(top, bottom, { cover, holdTop }) {
    const { width, height } = this.canvas;
    top = Math.max(0, top);
    bottom = Math.min(height, bottom);
    if (bottom <= top) return;
    const ctx = this.context;
    const split = Math.min(bottom, Math.max(top, cover));
    if (split > top) ctx.drawImage(this.unlit, 0, top, width, split - top, 0, top, width, split - top);
    if (bottom > split) ctx.drawImage(this.lit, 0, split, width, bottom - split, 0, split, width, bottom - split);
    if (holdTop === null) return;
    const holdRows = Math.max(1, Math.round(METER_HOLD_CSS_PX * this.ratio));
    const from = Math.max(top, holdTop);
    const to = Math.min(bottom, holdTop + holdRows);
    if (to > from) {
      ctx.fillStyle = METER_HOLD_COLOUR;
      ctx.fillRect(0, from, width, to - from);
    }
  }
}
