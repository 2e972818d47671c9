'use strict';

const METER_FLOOR_DB = -60;
const METER_FALL_DB_PER_S = 20;
const METER_HOLD_MS = 1500;
const METER_SCALE_MARKS = [0, -6, -12, -18, -24, -36, -48, -60];

function linearToDb(peak) {
  return peak > 0 ? 20 * Math.log10(peak) : -Infinity;
}

function meterFraction(db) {
  if (!(db > METER_FLOOR_DB)) return 0;
  return db >= 0 ? 1 : 1 - db / METER_FLOOR_DB;
}

function formatDb(db) {
  return db > METER_FLOOR_DB ? db.toFixed(1) : '-inf';
}

// Peak meter in dBFS: the bar follows rises at once and falls at a fixed rate, the hold mark
// keeps the highest recent peak for a while, and the clip lamp latches full-scale peaks until
// it is clicked. Without drawsBar the bar keeps its unlit look: it is drawn over the page
// elsewhere, which reports its readings through showReading.
class PeakMeter {
  constructor({ track, bar, readout, clip, scale, drawsBar = true }) {
    this.track = track;
    this.bar = new MeterBar(bar);
    this.drawsBar = drawsBar;
    this.readout = readout;
    this.clip = clip;
    this.levelDb = -Infinity;
    this.holdDb = -Infinity;
    this.holdSince = 0;
    this.lastTime = null;
    this.shown = { level: -1, hold: -1, readout: '', aria: '' };
    this.clipped = false;
    clip.addEventListener('click', () => this.setClipped(false));
    for (const db of METER_SCALE_MARKS) {
      const mark = document.createElement('span');
      mark.textContent = db === 0 ? '0' : String(-db);
      mark.style.top = `${(1 - meterFraction(db)) * 100}%`;
      scale.append(mark);
    }
    this.render();
  }

  // One reading: the largest absolute sample since the previous one (linear, 1.0 = 0 dBFS).
  push(peak, now) {
    if (!Number.isFinite(peak)) return;
    const magnitude = Math.abs(peak);
    this.advance(now);
    const db = linearToDb(magnitude);
    if (db > this.levelDb) this.levelDb = db;
    if (db >= this.holdDb) {
      this.holdDb = db;
      this.holdSince = now;
    }
    if (magnitude >= 1) this.setClipped(true);
    this.render();
  }

  // Lets the bar fall when no readings arrive; true while bar or hold mark will still move.
  tick(now) {
    this.advance(now);
    this.render();
    return this.levelDb > METER_FLOOR_DB || this.holdDb > METER_FLOOR_DB;
  }

  advance(now) {
    const elapsed = this.lastTime === null ? 0 : Math.max(0, now - this.lastTime) / 1000;
    this.lastTime = now;
    const fall = elapsed * METER_FALL_DB_PER_S;
    this.levelDb = this.levelDb > METER_FLOOR_DB ? this.levelDb - fall : -Infinity;
    if (now - this.holdSince > METER_HOLD_MS) {
      this.holdDb = this.holdDb > METER_FLOOR_DB ? Math.max(this.levelDb, this.holdDb - fall) : -Infinity;
    }
  }

  // A reading of a meter drawn elsewhere: its level and hold in dBFS, and whether a
  // full-scale peak came since the previous reading.
  showReading(levelDb, holdDb, clipped) {
    this.levelDb = Number.isFinite(levelDb) ? levelDb : -Infinity;
    this.holdDb = Number.isFinite(holdDb) ? holdDb : -Infinity;
    if (clipped) this.setClipped(true);
    this.render();
  }

  setClipped(on) {
    if (on === this.clipped) return;
    this.clipped = on;
    this.clip.classList.toggle('is-lit', on);
    this.clip.setAttribute('aria-pressed', String(on));
  }

  // Draws and touches the DOM only for visible changes (thousandths of the meter height).
  render() {
    const level = Math.round(meterFraction(this.levelDb) * 1000);
    const hold = Math.round(meterFraction(this.holdDb) * 1000);
    if (this.drawsBar && (level !== this.shown.level || hold !== this.shown.hold)) {
      this.shown.level = level;
      this.shown.hold = hold;
      this.bar.set(level / 1000, hold / 1000);
    }
    const text = formatDb(this.holdDb);
    if (text !== this.shown.readout) {
      this.shown.readout = text;
      this.readout.textContent = text;
    }
    const aria = this.levelDb > METER_FLOOR_DB ? String(Math.round(this.levelDb)) : String(METER_FLOOR_DB);
    if (aria !== this.shown.aria) {
      this.shown.aria = aria;
      this.track.setAttribute('aria-valuenow', aria);
      this.track.setAttribute('aria-valuetext', `${formatDb(this.levelDb)} dBFS`);
    }
  }
}
