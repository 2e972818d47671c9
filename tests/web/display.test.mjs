import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { samfdScript, scopeReply } from './harness.mjs';
import { useBrowser } from './page-session.mjs';

const { withPage } = useBrowser();

// Counts the drawing work of the page (strokes; every call that writes canvas pixels; animation
// frames asked for) and, when window.__reply holds a trace reply as base64, answers every scope
// request with it window.__replyDelay ms later, as the plug-in does from its message loop;
// window.__maxOutstanding is the most requests that were ever waiting for their reply.
const instrument = `
window.__strokes = 0;
window.__writes = 0;
window.__frames = 0;
const proto = CanvasRenderingContext2D.prototype;
const stroke = proto.stroke;
proto.stroke = function (...args) { window.__strokes++; return stroke.apply(this, args); };
for (const name of ['stroke', 'fill', 'fillRect', 'clearRect', 'strokeRect', 'drawImage', 'putImageData', 'fillText']) {
  const write = proto[name];
  proto[name] = function (...args) { window.__writes++; return write.apply(this, args); };
}
const raf = window.requestAnimationFrame;
window.requestAnimationFrame = function (callback) { window.__frames++; return raf.call(window, callback); };
window.__reply = null;
window.__replyDelay = 2;
window.__outstanding = 0;
window.__maxOutstanding = 0;
const post = window.webkit.messageHandlers.callback.postMessage;
window.webkit.messageHandlers.callback.postMessage = function (m) {
  post.call(this, m);
  if (m.msg !== 'SAMFUI' || m.msgTag !== 1) return;
  window.__outstanding++;
  window.__maxOutstanding = Math.max(window.__maxOutstanding, window.__outstanding);
  if (window.__reply !== null) {
    const text = window.__reply;
    setTimeout(() => {
      window.__outstanding = 0;
      SAMFD(2, text.length + 1, text);
    }, window.__replyDelay);
  }
};
`;

function scopeRequests(ui) {
  return ui.page.evaluate(() => window.__sent.filter((m) => m.msg === 'SAMFUI').length);
}

// For each requested canvas column, the row whose pixel is most opaque, in canvas pixels.
function brightestRows(ui, fractions) {
  return ui.page.evaluate((columns) => {
    const canvas = document.getElementById('scope');
    const { width, height } = canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    return columns.map((f) => {
      const x = Math.round(f * (width - 1));
      let best = -1;
      let bestAlpha = 0;
      for (let y = 0; y < height; y++) {
        const alpha = data[4 * (y * width + x) + 3];
        if (alpha > bestAlpha) {
          bestAlpha = alpha;
          best = y;
        }
      }
      return { row: best, alpha: bestAlpha, height };
    });
  }, fractions);
}

// The meter as drawn: down the middle column of its canvas, the striped rows above the bar and
// the rows of the hold mark.
function meterState(ui) {
  return ui.page.evaluate(() => {
    const canvas = document.getElementById('meter-bar');
    const { width, height } = canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const x = Math.floor(width / 2);
    const rgb = (y) => Array.from(data.slice(4 * (y * width + x), 4 * (y * width + x) + 3)).join();
    const stripes = new Set(['11,13,12', '9,10,10']);
    const holdColour = '255,243,214';
    const rows = Array.from({ length: height }, (_, y) => {
      const colour = rgb(y);
      return colour === holdColour ? 'hold' : stripes.has(colour) ? 'unlit' : 'lit';
    });
    const holdTop = rows.indexOf('hold');
    let litTop = rows.indexOf('lit');
    if (litTop < 0) litTop = height;
    else if (litTop > 0 && rows[litTop - 1] === 'hold') litTop = holdTop; // the bar runs up under the mark
    return {
      bar: (height - litTop) / height,
      hold: holdTop < 0 ? 0 : (height - holdTop) / height,
      holdShown: holdTop >= 0,
      now: document.getElementById('meter').getAttribute('aria-valuenow'),
      readout: document.getElementById('meter-readout').textContent,
      clip: document.getElementById('clip').getAttribute('aria-pressed'),
    };
  });
}

describe('oscilloscope', () => {
  test('a trace reply is drawn where its points lie and replaces the previous trace', async () => {
    await withPage({}, async (ui) => {
      const step = scopeReply((k) => (k < 256 ? 0.5 : -0.5), 0);
      await ui.evaluate(samfdScript(2, step));
      const [left, right] = await brightestRows(ui, [0.25, 0.75]);
      const half = left.height / 2;
      assert.ok(left.alpha > 200 && right.alpha > 200, 'the trace is opaque');
      assert.ok(Math.abs(left.row - (half - 0.5 * half * 0.92)) <= 2, `+0.5 at row ${left.row} of ${left.height}`);
      assert.ok(Math.abs(right.row - (half + 0.5 * half * 0.92)) <= 2, `-0.5 at row ${right.row}`);

      const wave = scopeReply((k) => Math.sin((2 * Math.PI * k) / 511), 0);
      await ui.evaluate(samfdScript(2, wave));
      const [start, quarter, threeQuarters, old] = await brightestRows(ui, [0.02, 0.25, 0.75, 0.1]);
      assert.ok(quarter.row < 0.1 * quarter.height, `the crest near the top, row ${quarter.row}`);
      assert.ok(threeQuarters.row > 0.9 * threeQuarters.height, `the trough near the bottom, row ${threeQuarters.row}`);
      assert.ok(start.row < half && start.row > half * 0.8, 'the trace starts at the centre line');
      assert.ok(Math.abs(old.row - (half - 0.5 * half * 0.92)) > 10, 'the step trace is gone');
    });
  });

  test('out-of-range and non-finite points stay inside the frame', async () => {
    await withPage({}, async (ui) => {
      await ui.evaluate(samfdScript(2, scopeReply((k) => (k < 256 ? 8 : Number.NaN), 0)));
      const [clipped, nan] = await brightestRows(ui, [0.25, 0.75]);
      assert.ok(clipped.row > 0 && clipped.row < 0.1 * clipped.height, `full scale at row ${clipped.row}`);
      assert.ok(Math.abs(nan.row - nan.height / 2) <= 2, 'NaN is drawn on the centre line');
    });
  });

  test('the page draws only when a new trace arrives, never per animation frame', async () => {
    await withPage({ initScript: instrument }, async (ui) => {
      await ui.page.waitForTimeout(300);
      const idle = await ui.page.evaluate(() => ({ strokes: window.__strokes, frames: window.__frames }));
      await ui.page.waitForTimeout(500);
      const later = await ui.page.evaluate(() => ({ strokes: window.__strokes, frames: window.__frames }));
      assert.deepEqual(later, idle, 'without replies nothing is drawn and no frames are requested');

      const reply = scopeReply((k) => Math.sin(k / 9), 0.25);
      await ui.evaluate(samfdScript(2, reply));
      const once = await ui.page.evaluate(() => window.__strokes);
      assert.ok(once > later.strokes, 'a reply draws');
      await ui.evaluate(samfdScript(2, reply));
      assert.equal(await ui.page.evaluate(() => window.__strokes), once, 'the same trace again is not redrawn');
      await ui.evaluate(samfdScript(2, scopeReply((k) => Math.sin(k / 8), 0.25)));
      assert.ok((await ui.page.evaluate(() => window.__strokes)) > once, 'a changed trace is drawn');
    });
  });
});

describe('polling', () => {
  test('twelve requests a second while answered, retried when lost, none while hidden', async () => {
    const reply = Buffer.from(scopeReply(0, 0)).toString('base64');
    await withPage({ clock: true, initScript: instrument }, async (ui) => {
      const first = (await ui.sent()).find((m) => m.msg === 'SAMFUI');
      assert.deepEqual(first, { msg: 'SAMFUI', msgTag: 1, ctrlTag: -1 }, 'a scope request carries tag 1 and no data');

      await ui.page.evaluate((text) => {
        window.__reply = text;
        SAMFD(2, text.length + 1, text); // the answer to the request made at load
      }, reply);
      await ui.clearSent();
      await ui.page.clock.runFor(2000);
      const answered = await scopeRequests(ui);
      assert.ok(answered >= 23 && answered <= 25, `12 a second when answered at once: ${answered} in 2 s`);

      await ui.page.evaluate(() => {
        window.__reply = null;
      });
      await ui.page.clock.runFor(100); // the last answer arrives
      await ui.clearSent();
      await ui.page.clock.runFor(2000);
      const unanswered = await scopeRequests(ui);
      assert.ok(unanswered >= 3 && unanswered <= 5, `one outstanding request, retried after a lost reply: ${unanswered}`);

      await ui.page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await ui.clearSent();
      await ui.page.clock.runFor(3000);
      assert.equal(await scopeRequests(ui), 0, 'no requests while hidden');

      await ui.page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      assert.equal(await scopeRequests(ui), 1, 'becoming visible asks at once');
      await ui.page.clock.runFor(1000);
      assert.ok((await scopeRequests(ui)) >= 2);
    });
  });

  test('the request rate follows the reply rate, never more than one outstanding', async () => {
    const frameMs = 16;
    const seconds = 3;
    for (const delayMs of [1, 30, 45, 120]) {
      await withPage({ clock: true, initScript: instrument }, async (ui) => {
        await ui.page.evaluate(
          ([text, delay]) => {
            window.__replyDelay = delay;
            window.__reply = text;
            window.__outstanding = 0; // the request made at load is answered here
            SAMFD(2, text.length + 1, text);
          },
          [Buffer.from(scopeReply((k) => Math.sin(k / 7), 0.3)).toString('base64'), delayMs],
        );
        await ui.page.clock.runFor(200);
        await ui.clearSent();
        await ui.page.clock.runFor(seconds * 1000);
        const rate = (await scopeRequests(ui)) / seconds;
        // A request leaves in the first frame after the previous reply, at most 12 a second.
        const cap = 12;
        const fastest = Math.min(cap, 1000 / (Math.ceil(delayMs / frameMs) * frameMs));
        const slowest = Math.min(cap, 1000 / ((Math.ceil(delayMs / frameMs) + 1) * frameMs));
        assert.ok(rate <= fastest + 1 && rate >= slowest - 1, `reply after ${delayMs} ms: ${rate} requests/s`);
        assert.equal(await ui.page.evaluate(() => window.__maxOutstanding), 1, `reply after ${delayMs} ms`);
      });
    }
  });

  test('a silent input repaints nothing once the trace has settled; a held reply stops the frames', async () => {
    const sound = Buffer.from(scopeReply((k) => 0.6 * Math.sin(k / 5), 0.7)).toString('base64');
    const silence = Buffer.from(scopeReply(0, 0)).toString('base64');
    await withPage({ clock: true, initScript: instrument }, async (ui) => {
      const counters = () => ui.page.evaluate(() => ({ writes: window.__writes, frames: window.__frames }));
      const changes = () => ui.page.evaluate(() => window.__mutations.length);
      await ui.page.evaluate(
        ([loud, quiet]) => {
          window.__mutations = [];
          new MutationObserver((m) => window.__mutations.push(...m)).observe(document.body, {
            subtree: true,
            childList: true,
            attributes: true,
            characterData: true,
          });
          window.__reply = loud;
          SAMFD(2, loud.length + 1, loud);
          setTimeout(() => {
            window.__reply = quiet; // the input falls silent; a plug-in answering every request
          }, 300);
        },
        [sound, silence],
      );
      await ui.page.clock.runFor(6000); // bar, hold mark and readout fall to rest
      const settled = await counters();
      const mutations = await changes();
      await ui.clearSent();
      await ui.page.clock.runFor(2000);
      assert.ok((await scopeRequests(ui)) >= 20, 'still asking: the replies keep coming');
      assert.equal((await counters()).writes, settled.writes, 'no canvas is written while nothing moves');
      assert.equal(await changes(), mutations, 'no element changes while nothing moves');

      await ui.page.evaluate(() => {
        window.__reply = null; // the plug-in holds the request while the trace stays silent
      });
      await ui.page.clock.runFor(100);
      const held = await counters();
      await ui.clearSent();
      await ui.page.clock.runFor(2000);
      assert.equal((await counters()).frames, held.frames, 'no animation frames while the reply is held');
      assert.ok((await scopeRequests(ui)) <= 5, 'only the retries of the held request');

      await ui.evaluate(`SAMFD(2, ${sound.length + 1}, '${sound}')`); // sound returns
      assert.ok((await counters()).writes > held.writes, 'the returning trace is drawn at once');
      await ui.clearSent();
      await ui.page.clock.runFor(84);
      assert.equal(await scopeRequests(ui), 1, 'and the next request leaves within a twelfth of a second');
    });
  });
});

describe('peak meter', () => {
  test('the bar jumps to a peak, falls back without replies, and the hold mark stays, then falls', async () => {
    await withPage({ clock: true }, async (ui) => {
      // Only runFor moves the time: the installed clock also runs with the real one, which a
      // loaded machine lets pass between the steps (the bar falls 20 dB a second).
      await ui.page.clock.pauseAt(await ui.page.evaluate(() => Date.now() + 1000));
      assert.equal((await meterState(ui)).readout, '-inf');
      await ui.evaluate(samfdScript(2, scopeReply(0, 0.5)));
      const peak = await meterState(ui);
      assert.equal(peak.readout, '-6.0');
      assert.equal(peak.now, '-6');
      assert.ok(Math.abs(peak.bar - (1 - 6.0206 / 60)) < 0.01, `bar ${peak.bar}`);
      assert.ok(peak.holdShown && Math.abs(peak.hold - peak.bar) < 0.02, `hold ${peak.hold}`);

      await ui.page.clock.runFor(1000);
      const falling = await meterState(ui);
      assert.ok(Math.abs(Number(falling.now) + 26) <= 1, `20 dB down after a second: ${falling.now}`);
      assert.ok(falling.bar < peak.bar - 0.25, `bar ${falling.bar}`);
      assert.equal(falling.readout, '-6.0', 'the hold keeps the peak');
      assert.ok(Math.abs(falling.hold - peak.hold) < 0.005);

      await ui.evaluate(samfdScript(2, scopeReply(0, 0.01))); // -40 dB: below the falling bar
      assert.ok(Math.abs(Number((await meterState(ui)).now) + 26) <= 1, 'a lower peak does not pull the bar down');

      await ui.page.clock.runFor(6000);
      const rested = await meterState(ui);
      assert.equal(rested.now, '-60');
      assert.equal(rested.readout, '-inf');
      assert.ok(rested.bar < 0.01 && !rested.holdShown, 'bar and hold gone');
    });
  });

  test('the clip lamp lights at full scale only, latches and clears on click', async () => {
    await withPage({ clock: true }, async (ui) => {
      await ui.evaluate(samfdScript(2, scopeReply(0, 0.999)));
      assert.equal((await meterState(ui)).clip, 'false');
      await ui.evaluate(samfdScript(2, scopeReply(0, -1))); // magnitude counts
      assert.equal((await meterState(ui)).clip, 'true');
      assert.ok(await ui.page.locator('#clip').evaluate((e) => e.classList.contains('is-lit')));
      await ui.page.clock.runFor(10000);
      assert.equal((await meterState(ui)).clip, 'true', 'latched');
      await ui.page.locator('#clip').click();
      assert.equal((await meterState(ui)).clip, 'false');
      assert.deepEqual(await ui.paramMessages(), [], 'clearing the lamp is not a parameter edit');
    });
  });

  test('short or broken replies change neither trace nor meter', async () => {
    await withPage({ initScript: instrument }, async (ui) => {
      await ui.page.waitForTimeout(100);
      const strokes = await ui.page.evaluate(() => window.__strokes);
      await ui.evaluate(samfdScript(2, Buffer.alloc(2048, 0x3f)));
      await ui.evaluate("SAMFD(2, 5, '!!!!')");
      await ui.evaluate(samfdScript(2, scopeReply(0, Number.NaN)));
      assert.equal((await meterState(ui)).readout, '-inf');
      assert.equal(await ui.page.evaluate(() => window.__strokes), strokes, 'nothing drawn: the trace is still silence');
    });
  });
});

describe('status line', () => {
  test('tag-3 texts appear as UTF-8; an empty one reports a failed download', async () => {
    await withPage({}, async (ui) => {
      const status = ui.page.getByRole('status');
      assert.equal(await status.count(), 1, 'one live region: the meter readout must not chatter');
      await ui.evaluate(samfdScript(3, Buffer.from('/tmp/a.zip')));
      assert.equal(await status.innerText(), '/tmp/a.zip');
      await ui.evaluate(samfdScript(3, Buffer.from('/home/zoë/Téléchargements/b.zip', 'utf8')));
      assert.equal(await status.innerText(), '/home/zoë/Téléchargements/b.zip');
      await ui.evaluate(samfdScript(3, Buffer.alloc(0)));
      assert.equal(await status.innerText(), 'Download failed');
      assert.ok(await status.evaluate((e) => e.classList.contains('is-error')));
      await ui.evaluate(samfdScript(3, Buffer.from('<b>x</b>')));
      assert.equal(await status.innerText(), '<b>x</b>', 'shown as text, not markup');
      assert.ok(!(await status.evaluate((e) => e.classList.contains('is-error'))));
    });
  });
});

// The host process announces at document start that it draws the trace and the meter's bar;
// the descriptions the page hands it are recorded.
const nativeHost = `
window.__described = [];
window.BRACKLE_NATIVE_SCOPE = (d) => window.__described.push(JSON.parse(JSON.stringify(d)));
`;

describe('trace and meter drawn by the host process', () => {
  test('the page describes both, stops polling and draws neither trace nor lit bar', async () => {
    await withPage({ initScript: instrument + nativeHost }, async (ui) => {
      await ui.page.waitForTimeout(300);
      const described = await ui.page.evaluate(() => window.__described);
      assert.equal(described.length, 1, 'one description while nothing changes');
      const [d] = described;
      assert.deepEqual(d.request, { msg: 'SAMFUI', msgTag: 1, ctrlTag: -1 }, "the page's own scope request");
      assert.equal(d.replyTag, 2);
      const boxes = await ui.page.evaluate(() =>
        ['scope', 'meter-bar'].map((id) => {
          const canvas = document.getElementById(id);
          const box = canvas.getBoundingClientRect();
          const style = getComputedStyle(document.getElementById('scope'));
          return {
            x: box.left,
            y: box.top,
            width: box.width,
            height: box.height,
            pixelWidth: canvas.width,
            pixelHeight: canvas.height,
            trace: style.getPropertyValue('--trace').trim(),
            glow: style.getPropertyValue('--trace-glow').trim(),
          };
        }),
      );
      for (const [area, box] of [
        [d.scope, boxes[0]],
        [d.meter, boxes[1]],
      ]) {
        for (const key of ['x', 'y', 'width', 'height']) assert.ok(Math.abs(area[key] - box[key]) < 0.01, `${key}: ${area[key]} vs ${box[key]}`);
        assert.equal(area.pixelWidth, box.pixelWidth);
        assert.equal(area.pixelHeight, box.pixelHeight);
      }
      assert.equal(d.scope.trace, boxes[0].trace);
      assert.equal(d.scope.glow, boxes[0].glow);
      assert.equal(d.scope.points, 512);
      assert.deepEqual(d.scope.glowShifts, [-1.1, 1.7]);
      assert.deepEqual(d.scope.traceShifts, [0, 0.6]);
      assert.ok(d.meter.litStops.length >= 2 && d.meter.hold && d.meter.edge, 'the lit look and the hold mark');

      await ui.page.waitForTimeout(700);
      assert.equal(await scopeRequests(ui), 0, 'the page asks the plug-in for nothing');
      const before = await ui.page.evaluate(() => window.__strokes);
      await ui.evaluate(samfdScript(2, scopeReply((k) => Math.sin(k / 9), 0.9)));
      assert.equal(await ui.page.evaluate(() => window.__strokes), before, 'a reply strokes nothing');
      const [row] = await brightestRows(ui, [0.5]);
      assert.equal(row.alpha, 0, 'the trace canvas stays clear');
      const meter = await meterState(ui);
      assert.equal(meter.bar, 0, 'the bar stays unlit');
      assert.equal(meter.holdShown, false);
    });
  });

  test("the host's readings set the readout, the level and the clip lamp", async () => {
    await withPage({ initScript: nativeHost }, async (ui) => {
      await ui.evaluate('nativeMeterReading(-12, -3.5, false)');
      let meter = await meterState(ui);
      assert.equal(meter.readout, '-3.5');
      assert.equal(meter.now, '-12');
      assert.equal(meter.clip, 'false');
      assert.equal(meter.bar, 0, 'the bar is the host’s to draw');
      await ui.evaluate('nativeMeterReading(0, 0.4, true)');
      await ui.evaluate('nativeMeterReading(null, null, false)');
      meter = await meterState(ui);
      assert.equal(meter.readout, '-inf');
      assert.equal(meter.now, '-60');
      assert.equal(meter.clip, 'true', 'the lamp stays latched');
      await ui.page.click('#clip');
      assert.equal((await meterState(ui)).clip, 'false', 'a click clears it');
    });
  });

  test('a change of layout is described again, once', async () => {
    await withPage({ initScript: nativeHost }, async (ui) => {
      await ui.page.waitForTimeout(200);
      await ui.page.setViewportSize({ width: 800, height: 500 });
      await ui.page.waitForTimeout(300);
      const described = await ui.page.evaluate(() => window.__described);
      assert.equal(described.length, 2, JSON.stringify(described.map((d) => d.scope.width)));
      const [first, second] = described;
      assert.ok(second.scope.width < first.scope.width, 'the narrower scope');
      const width = await ui.page.evaluate(() => document.getElementById('scope').width);
      assert.equal(second.scope.pixelWidth, width);
    });
  });
});
