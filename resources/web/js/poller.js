'use strict';

const POLL_INTERVAL_MS = 33; // about 30 requests a second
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

  tick() {
    const now = performance.now();
    if (this.sentAt === null || now - this.sentAt >= POLL_REPLY_TIMEOUT_MS) {
      this.sentAt = now;
      this.request();
    }
    this.onTick(now);
  }

  replied() {
    this.sentAt = null;
  }
}
