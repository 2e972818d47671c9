'use strict';

// A request that brings no reply within this time counts as lost and is sent again. The
// plug-in holds a request while its trace stays silent, so this is also the request rate of
// an editor that shows nothing moving.
const POLL_REPLY_TIMEOUT_MS = 500;

// Each reply costs WebKitGTK a fixed round trip and repaint (about 11 ms of CPU over its
// processes, whatever little changes), so the rate sets the open editor's CPU: 12 a second keeps
// it near a tenth of one core with software rendering. Raise it once a frame costs less.
const SCOPE_FRAMES_PER_SECOND = 12;
const SCOPE_MIN_INTERVAL_MS = 1000 / SCOPE_FRAMES_PER_SECOND;

// Asks the plug-in for oscilloscope traces while the page is visible: at most one request per
// display frame and never more than one outstanding, so the rate follows the replies up to
// the display's rate or SCOPE_FRAMES_PER_SECOND, whichever is lower. Each reply asks for the next frame, which sends the next request;
// `onFrame(now)` runs in those frames and returns true while it wants more of them without a
// reply (the meter still falling). So a page whose replies are held paints and asks nothing.
class ScopePoller {
  constructor(request, onFrame) {
    this.request = request;
    this.onFrame = onFrame;
    this.outstanding = false;
    this.frame = 0;
    this.retry = 0;
    this.due = 0;
    this.sentAt = -Infinity;
    this.visible = false;
    document.addEventListener('visibilitychange', () => this.follow());
    this.follow();
  }

  follow() {
    this.visible = document.visibilityState === 'visible';
    if (this.visible) {
      if (!this.outstanding) this.send();
      return;
    }
    if (this.frame) cancelAnimationFrame(this.frame);
    clearTimeout(this.retry);
    clearTimeout(this.due);
    this.frame = 0;
    this.retry = 0;
    this.due = 0;
    this.outstanding = false;
  }

  send() {
    this.outstanding = true;
    this.sentAt = performance.now();
    clearTimeout(this.retry);
    this.retry = setTimeout(() => {
      this.retry = 0;
      if (this.visible) this.send();
    }, POLL_REPLY_TIMEOUT_MS);
    this.request();
  }

  replied() {
    clearTimeout(this.retry);
    this.retry = 0;
    this.outstanding = false;
    this.wantFrame();
  }

  // At most one animation frame is asked for at a time.
  wantFrame() {
    if (!this.frame && this.visible) this.frame = requestAnimationFrame((now) => this.animate(now));
  }

  animate(now) {
    this.frame = 0;
    if (!this.visible) return;
    if (!this.outstanding) this.sendWhenDue(now);
    if (this.onFrame(now)) this.wantFrame();
  }

  sendWhenDue(now) {
    const wait = this.sentAt + SCOPE_MIN_INTERVAL_MS - now;
    if (wait <= 0) {
      this.send();
    } else if (!this.due) {
      this.due = setTimeout(() => {
        this.due = 0;
        if (this.visible && !this.outstanding) this.send();
      }, wait);
    }
  }
}
