'use strict';

// Display details the parameter document does not carry, keyed by parameter name. The plug-in
// shows every parameter as a percentage; Volume has one decimal, the others two.
const KNOB_DISPLAY = {
  Volume: { unit: '%', precision: 1 },
};
const KNOB_DISPLAY_DEFAULT = { unit: '%', precision: 2 };

const KNOB_SWEEP_DEG = 270;
const KNOB_DRAG_PX_FULL_RANGE = 200;
const KNOB_FINE_FACTOR = 0.1;
const KNOB_WHEEL_STEP = 0.02; // per 100 px of wheel travel
const KNOB_WHEEL_IDLE_MS = 250; // a wheel burst is one gesture until the wheel rests this long
const KNOB_KEY_STEP = 0.01;
const KNOB_PAGE_STEP = 0.1;
const SVG_NS = 'http://www.w3.org/2000/svg';

function clamp01(v) {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

function svgElement(name, attributes) {
  const element = document.createElementNS(SVG_NS, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  return element;
}

// Point on the dial at fraction f of the sweep; the sweep starts at the lower left.
function dialPoint(f, radius) {
  const angle = ((135 + f * KNOB_SWEEP_DEG) * Math.PI) / 180;
  return [50 + radius * Math.cos(angle), 50 + radius * Math.sin(angle)];
}

function dialArcPath(radius) {
  const [x0, y0] = dialPoint(0, radius);
  const [x1, y1] = dialPoint(1, radius);
  return `M ${x0.toFixed(3)} ${y0.toFixed(3)} A ${radius} ${radius} 0 1 1 ${x1.toFixed(3)} ${y1.toFixed(3)}`;
}

function dialTicksPath(count, inner, outer) {
  let d = '';
  for (let i = 0; i < count; i++) {
    const [xa, ya] = dialPoint(i / (count - 1), inner);
    const [xb, yb] = dialPoint(i / (count - 1), outer);
    d += `M ${xa.toFixed(2)} ${ya.toFixed(2)} L ${xb.toFixed(2)} ${yb.toFixed(2)} `;
  }
  return d;
}

// One rotary control for one parameter. `value` is always normalised 0..1; the plain value
// exists only for display. `sink` receives the gesture messages: begin(index),
// value(index, normalised), end(index).
class Knob {
  constructor(param, sink) {
    this.index = param.index;
    this.name = param.name;
    this.min = param.min;
    this.max = param.max;
    this.defaultValue = param.defaultValue;
    this.display = KNOB_DISPLAY[param.name] || KNOB_DISPLAY_DEFAULT;
    this.sink = sink;
    this.value = param.defaultValue;
    this.gestureSources = new Set();
    this.hostValueDuringGesture = null;
    this.drag = null;
    this.wheelTimer = 0;
    this.element = this.build();
    this.render();
    this.listen();
  }

  build() {
    const root = document.createElement('div');
    root.className = 'knob';
    root.tabIndex = 0;
    root.setAttribute('role', 'slider');
    root.setAttribute('aria-label', this.name);
    root.setAttribute('aria-valuemin', String(this.min));
    root.setAttribute('aria-valuemax', String(this.max));
    root.dataset.index = String(this.index);

    const name = document.createElement('div');
    name.className = 'knob-name';
    name.textContent = this.name;
    name.title = this.name;

    const dial = document.createElement('div');
    dial.className = 'knob-dial';
    const svg = svgElement('svg', { viewBox: '0 0 100 100', 'aria-hidden': 'true' });
    svg.append(
      svgElement('path', { class: 'knob-ticks', d: dialTicksPath(11, 44, 48) }),
      svgElement('path', { class: 'knob-track', d: dialArcPath(39) }),
    );
    this.arc = svgElement('path', { class: 'knob-arc', d: dialArcPath(39), pathLength: '100' });
    svg.append(this.arc, svgElement('circle', { class: 'knob-skirt', cx: 50, cy: 50, r: 32 }));
    svg.append(svgElement('circle', { class: 'knob-cap', cx: 50, cy: 50, r: 26 }));
    this.pointer = svgElement('g', {});
    this.pointer.append(svgElement('line', { class: 'knob-pointer', x1: 50, y1: 30, x2: 50, y2: 45 }));
    svg.append(this.pointer);
    dial.append(svg);

    const readout = document.createElement('div');
    readout.className = 'knob-value';
    this.number = document.createElement('span');
    this.number.className = 'knob-number';
    // A fixed width for the longest text the range can show keeps the readout still while
    // digits come and go.
    const longest = Math.max(this.min.toFixed(this.display.precision).length, this.max.toFixed(this.display.precision).length);
    this.number.style.width = `${longest + 0.5}ch`;
    const unit = document.createElement('span');
    unit.className = 'knob-unit';
    unit.textContent = this.display.unit;
    readout.append(this.number, unit);

    root.append(name, dial, readout);
    return root;
  }

  plainValue() {
    return this.min + this.value * (this.max - this.min);
  }

  render() {
    const text = this.plainValue().toFixed(this.display.precision);
    this.number.textContent = text;
    this.arc.style.strokeDasharray = `${(this.value * 100).toFixed(3)} 200`;
    this.pointer.setAttribute('transform', `rotate(${(this.value * KNOB_SWEEP_DEG - KNOB_SWEEP_DEG / 2).toFixed(2)} 50 50)`);
    this.element.setAttribute('aria-valuenow', text);
    this.element.setAttribute('aria-valuetext', `${text} ${this.display.unit}`);
  }

  // A value from the plug-in. While the user holds this control the latest one is kept and
  // applied when the gesture ends, so host echoes cannot make the knob jump under the pointer.
  setFromHost(normalised) {
    if (!Number.isFinite(normalised)) return;
    if (this.gestureSources.size > 0) {
      this.hostValueDuringGesture = clamp01(normalised);
      return;
    }
    this.value = clamp01(normalised);
    this.render();
  }

  // Overlapping inputs (a key press during a drag) share one begin/end pair.
  openGesture(source) {
    if (this.gestureSources.has(source)) return;
    if (this.gestureSources.size === 0) {
      this.hostValueDuringGesture = null;
      this.sink.begin(this.index);
    }
    this.gestureSources.add(source);
  }

  closeGesture(source) {
    if (!this.gestureSources.delete(source) || this.gestureSources.size > 0) return;
    this.sink.end(this.index);
    if (this.hostValueDuringGesture !== null) {
      this.value = this.hostValueDuringGesture;
      this.hostValueDuringGesture = null;
      this.render();
    }
  }

  // Returns false when the value did not change; a gesture is opened only for a real change.
  setFromUser(source, normalised) {
    const v = clamp01(normalised);
    if (v === this.value) return false;
    this.openGesture(source);
    this.value = v;
    this.render();
    this.sink.value(this.index, v);
    return true;
  }

  listen() {
    const el = this.element;
    el.addEventListener('pointerdown', (e) => this.onPointerDown(e));
    el.addEventListener('pointermove', (e) => this.onPointerMove(e));
    el.addEventListener('pointerup', (e) => this.onPointerUp(e));
    el.addEventListener('pointercancel', (e) => this.onPointerUp(e));
    el.addEventListener('lostpointercapture', (e) => this.onPointerUp(e));
    el.addEventListener('dblclick', (e) => this.onDoubleClick(e));
    el.addEventListener('wheel', (e) => this.onWheel(e), { passive: false });
    el.addEventListener('keydown', (e) => this.onKeyDown(e));
    // A class, not :focus, shows the focus: WebKitGTK matches :focus only while its window
    // is the active one, and a window embedded into the host's never is.
    el.addEventListener('focus', () => el.classList.add('is-focused'));
    el.addEventListener('blur', () => {
      el.classList.remove('is-focused');
      this.endWheel();
    });
  }

  onPointerDown(e) {
    if (e.button !== 0 || this.drag) return;
    e.preventDefault();
    this.element.focus({ preventScroll: true });
    this.endWheel();
    this.drag = { pointerId: e.pointerId, x: e.clientX, y: e.clientY, raw: this.value };
    this.element.setPointerCapture(e.pointerId);
    this.element.classList.add('is-dragging');
  }

  onPointerMove(e) {
    const drag = this.drag;
    if (!drag || e.pointerId !== drag.pointerId) return;
    const travel = e.clientX - drag.x - (e.clientY - drag.y);
    drag.x = e.clientX;
    drag.y = e.clientY;
    const scale = e.shiftKey ? KNOB_FINE_FACTOR : 1;
    // The unclamped position lets a drag past an end come back at the same spot.
    drag.raw += (travel * scale) / KNOB_DRAG_PX_FULL_RANGE;
    drag.raw = Math.min(1.25, Math.max(-0.25, drag.raw));
    this.setFromUser('drag', drag.raw);
  }

  onPointerUp(e) {
    const drag = this.drag;
    if (!drag || e.pointerId !== drag.pointerId) return;
    this.drag = null;
    this.element.classList.remove('is-dragging');
    if (this.element.hasPointerCapture(e.pointerId)) this.element.releasePointerCapture(e.pointerId);
    this.closeGesture('drag');
  }

  onDoubleClick(e) {
    e.preventDefault();
    this.openGesture('reset');
    this.value = this.defaultValue;
    this.render();
    this.sink.value(this.index, this.value);
    this.closeGesture('reset');
  }

  onWheel(e) {
    e.preventDefault();
    const lineHeight = 16;
    const unit = e.deltaMode === 1 ? lineHeight : e.deltaMode === 2 ? 400 : 1;
    // Shift turns a vertical wheel into a horizontal one in some engines.
    const delta = (e.deltaY !== 0 ? e.deltaY : e.deltaX) * unit;
    if (delta === 0) return;
    const scale = e.shiftKey ? KNOB_FINE_FACTOR : 1;
    this.setFromUser('wheel', this.value - (delta / 100) * KNOB_WHEEL_STEP * scale);
    clearTimeout(this.wheelTimer);
    this.wheelTimer = setTimeout(() => this.endWheel(), KNOB_WHEEL_IDLE_MS);
  }

  endWheel() {
    clearTimeout(this.wheelTimer);
    this.wheelTimer = 0;
    this.closeGesture('wheel');
  }

  onKeyDown(e) {
    // Shortcuts with a command modifier belong to the host.
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const fine = e.shiftKey ? KNOB_FINE_FACTOR : 1;
    let target;
    switch (e.key) {
      case 'ArrowUp':
      case 'ArrowRight':
        target = this.value + KNOB_KEY_STEP * fine;
        break;
      case 'ArrowDown':
      case 'ArrowLeft':
        target = this.value - KNOB_KEY_STEP * fine;
        break;
      case 'PageUp':
        target = this.value + KNOB_PAGE_STEP * fine;
        break;
      case 'PageDown':
        target = this.value - KNOB_PAGE_STEP * fine;
        break;
      case 'Home':
        target = 0;
        break;
      case 'End':
        target = 1;
        break;
      default:
        return;
    }
    e.preventDefault();
    this.endWheel();
    // Rounding keeps repeated steps free of accumulated float error (0.5 + 5 x 0.01 is 0.55).
    this.setFromUser('key', Math.round(target * 1e9) / 1e9);
    this.closeGesture('key');
  }

  // Ends any open gesture; used when the control is removed.
  dispose() {
    this.endWheel();
    if (this.drag) this.closeGesture('drag');
    this.drag = null;
    this.element.remove();
  }
}
