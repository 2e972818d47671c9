// Cost of one oscilloscope reply in the editor page, in the system's Chromium at 1024 x 627:
//  1. handling: evaluating the plug-in's SAMFD(2, 2737, '...') script text (parse, base64 and
//     float decoding, meter update, trace drawing), with the canvas flushed so the drawing is
//     really done, timed inside the page;
//  2. frames: the browser's main-thread task time (DevTools counters) and the CPU time of all
//     browser processes (/proc) per animation frame, with and without a reply in every frame;
//     the difference is what one reply and its drawn frame cost the whole browser.
// Run: node bench-scope.mjs [iterations]. Not a test: it prints figures and sets no pass mark.
import { readFileSync, readdirSync } from 'node:fs';
import { launchBrowser, openPage, samfdScript, scopeReply } from './harness.mjs';

const iterations = Number(process.argv[2] ?? 2000);
const frames = Math.min(600, Math.max(60, iterations));

function replyScripts() {
  // Two different traces so the page never skips an unchanged one; peaks below full scale.
  return [0, 1].map((phase) =>
    samfdScript(2, scopeReply((k) => 0.7 * Math.sin(k / 13 + phase) + 0.2 * Math.sin(k / 3.1), 0.4 + 0.1 * phase)),
  );
}

// CPU time (user + system) of every process started from this one, i.e. the browser's.
function browserCpuMs() {
  const ticksPerMs = 100 / 1000; // USER_HZ on Linux
  const parent = new Map();
  const cpu = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(entry, fields[1]);
      cpu.set(entry, (Number(fields[11]) + Number(fields[12])) / ticksPerMs);
    } catch {
      // the process ended while being read
    }
  }
  const self = String(process.pid);
  let total = 0;
  for (const [pid, ms] of cpu) {
    for (let p = parent.get(pid); p && p !== '0'; p = parent.get(p)) {
      if (p === self) {
        total += ms;
        break;
      }
    }
  }
  return total;
}

function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const mean = samples.reduce((s, v) => s + v, 0) / samples.length;
  return { mean, median: at(0.5), p95: at(0.95), min: sorted[0] };
}

const us = (ms) => `${(ms * 1000).toFixed(1)} us`;

const browser = await launchBrowser();
try {
  const ui = await openPage(browser, { width: 1024, height: 627 });
  const scripts = replyScripts();

  const handling = await ui.page.evaluate(
    ({ scripts, iterations }) => {
      const canvas = document.getElementById('scope');
      const ctx = canvas.getContext('2d');
      const run = (i) => {
        (0, eval)(scripts[i & 1]);
        ctx.getImageData(0, 0, 1, 1); // waits for the drawing to be rasterised
      };
      for (let i = 0; i < 200; i++) run(i); // warm-up: compiled code, caches
      const samples = new Float64Array(iterations);
      for (let i = 0; i < iterations; i++) {
        const t0 = performance.now();
        run(i);
        samples[i] = performance.now() - t0;
      }
      const t0 = performance.now();
      for (let i = 0; i < iterations; i++) run(i);
      return { samples: Array.from(samples), batchMean: (performance.now() - t0) / iterations };
    },
    { scripts, iterations },
  );

  const cdp = await ui.page.context().newCDPSession(ui.page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  // Runs `frames` animation frames, each evaluating a reply when `withReplies`; returns the
  // main-thread task time and the CPU time of all browser processes, per frame in ms.
  const frameCost = async (withReplies) => {
    const m0 = await metrics();
    const c0 = browserCpuMs();
    const wall = await ui.page.evaluate(
      ({ scripts, frames, withReplies }) =>
        new Promise((resolve) => {
          let n = 0;
          const t0 = performance.now();
          const frame = () => {
            if (withReplies) (0, eval)(scripts[n & 1]);
            if (++n < frames) requestAnimationFrame(frame);
            else requestAnimationFrame(() => resolve(performance.now() - t0));
          };
          requestAnimationFrame(frame);
        }),
      { scripts, frames, withReplies },
    );
    const m1 = await metrics();
    return {
      wall: wall / frames,
      task: ((m1.TaskDuration - m0.TaskDuration) * 1000) / frames,
      script: ((m1.ScriptDuration - m0.ScriptDuration) * 1000) / frames,
      cpu: (browserCpuMs() - c0) / frames,
    };
  };
  const idle = await frameCost(false);
  const busy = await frameCost(true);
  await ui.close();

  const h = stats(handling.samples);
  console.log(`Chromium ${browser.version()}, 1024 x 627, scope reply of 2052 bytes (${scripts[0].length}-character script)`);
  console.log(`page handling of one reply with the trace drawn and rasterised, ${iterations} replies:`);
  console.log(`  median ${us(h.median)}  mean ${us(h.mean)}  p95 ${us(h.p95)}  min ${us(h.min)}  (batch mean ${us(handling.batchMean)})`);
  console.log(`animation frames, ${frames} each (${busy.wall.toFixed(2)} ms per frame wall clock):`);
  console.log(`  main-thread tasks per frame: ${us(busy.task)} with a reply, ${us(idle.task)} without (script ${us(busy.script)})`);
  console.log(`  CPU of all browser processes per frame: ${us(busy.cpu)} with a reply, ${us(idle.cpu)} without`);
  console.log(`  so one reply and its frame add ${us(busy.task - idle.task)} main-thread time, ${us(busy.cpu - idle.cpu)} CPU in all`);
  console.log(`target under 1 ms for the page's handling and drawing: ${h.median < 1 ? 'met' : 'NOT met'}`);
} finally {
  await browser.close();
}
