'use strict';

// 12 requests a second. Each reply costs WebKitGTK a fixed round trip and a fixed repaint in both
// of its processes whatever little changes, so the rate sets the editor's CPU: at 12 the open
// editor takes about a tenth of one core with software rendering while trace and meter still move.
const POLL_INTERVAL_MS = 1000 / 12;
const POLL_REPLY_TIMEOUT_MS = 500; // a reply this late counts as lost

// Asks the plug-in for oscilloscope traces while the page is visible, with at most one request
// outstanding; a lost reply is given up after a timeout so polling never stalls.
class ScopePoller {
  constructor(request, onTick) {
    this.request = request;
    this.onTick = onTick;
    this.timer = 0;
    this.sentAt = null;
    document.addEventListener('visibilitychange', () => this.follow());
    this.follow();
  }

  follow() {
    if (document.visibilityState === 'visible') {
      if (!this.timer) {
        this.timer = setInterval(() => this.tick(), POLL_INTERVAL_MS);
        this.tick();
      }
    } else if (this.timer) {
      clearInterval(this.timer);
      this.timer = 0;
      this.sentAt = null;
    }
  }

  // While replies keep coming, each one updates the page and the tick leaves it alone, so the
  // page is repainted once per reply rather than once more in between; `onTick` runs only
  // while a reply is overdue.
  tick() {
    const now = performance.now();
    const answered = this.sentAt === null;
    if (answered || now - this.sentAt >= POLL_REPLY_TIMEOUT_MS) {
      this.sentAt = now;
      this.request();
    }
    if (!answered) this.onTick(now);
  }

  replied() {
    this.sentAt = null;
  }
}
