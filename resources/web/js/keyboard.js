'use strict';

// The page's share of the keyboard, as in a plug-in window of native controls: Tab and
// Shift+Tab move the focus round the knobs, and the focused knob takes the keys that move it.
// Every other key is left to the host: it is neither cancelled nor shown to the host's key
// scripts (which would cancel it), so the web view hands it back to the window around it.
const KNOB_MOVE_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End']);
// Keys WebKit acts on by itself (scrolling, even where nothing can scroll) when the page
// leaves them uncancelled.
const KEYS_WEBKIT_TAKES = new Set([...KNOB_MOVE_KEYS, ' ']);

class KnobKeyboard {
  // `knobElements` returns the knobs' elements in focus order.
  constructor(knobElements) {
    this.knobElements = knobElements;
  }

  install(target) {
    // Capturing at the window runs before the knobs' and the host scripts' listeners.
    target.addEventListener('keydown', (e) => this.route(e), true);
    target.addEventListener('keyup', (e) => this.route(e), true);
  }

  focusedIndex(knobs) {
    return knobs.indexOf(document.activeElement);
  }

  route(e) {
    const knobs = this.knobElements();
    const plain = !e.ctrlKey && !e.altKey && !e.metaKey;
    // WebKitGTK names Shift+Tab (X's ISO_Left_Tab) "Unidentified"; its key code is Tab's.
    const tab = e.key === 'Tab' || e.keyCode === 9;
    if (plain && tab && knobs.length > 0) {
      e.preventDefault();
      if (e.type === 'keydown') this.moveFocus(knobs, e.shiftKey ? -1 : 1);
      return;
    }
    const moveKey = KNOB_MOVE_KEYS.has(e.key);
    if (plain && moveKey && this.focusedIndex(knobs) >= 0) return;
    e.stopImmediatePropagation();
    // Those WebKit would take are cancelled and named to the web view host, which hands them
    // on. (With Control or Alt they never reach the page there.)
    if (plain && KEYS_WEBKIT_TAKES.has(e.key)) {
      e.preventDefault();
      if (e.type === 'keydown') window.webkit?.messageHandlers?.hostKey?.postMessage({ keyCode: e.keyCode });
    }
  }

  moveFocus(knobs, step) {
    const current = this.focusedIndex(knobs);
    const next = current < 0 ? (step > 0 ? 0 : knobs.length - 1) : (current + step + knobs.length) % knobs.length;
    knobs[next].focus({ preventScroll: true });
  }
}
