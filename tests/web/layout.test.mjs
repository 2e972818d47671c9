import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { ensureArtifactsDir, pageUrl, samfdScript, scopeReply } from './harness.mjs';
import { useBrowser } from './page-session.mjs';

const session = useBrowser();

const sizes = [
  { width: 1024, height: 627, minDial: 90, minText: 9 },
  { width: 341, height: 209, minDial: 24, minText: 4 },
];

// Boxes of everything that must not move when values change, plus the facts the checks need.
function measure(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const parts = {};
    for (const selector of ['.brand', '.display', '.meter', '.controls', '.status', '#scope', '#meter', '#clip', '.meter-readout', '#status']) {
      parts[selector] = box(document.querySelector(selector));
    }
    const knobs = [...document.querySelectorAll('.knob')].map((k) => ({
      knob: box(k),
      name: box(k.querySelector('.knob-name')),
      dial: box(k.querySelector('.knob-dial')),
      value: box(k.querySelector('.knob-value')),
      number: box(k.querySelector('.knob-number')),
      nameCut: k.querySelector('.knob-name').scrollWidth > k.querySelector('.knob-name').clientWidth,
      valueCut: k.querySelector('.knob-value').scrollWidth > k.querySelector('.knob-value').clientWidth,
      numberFont: parseFloat(getComputedStyle(k.querySelector('.knob-number')).fontSize),
    }));
    const canvas = document.getElementById('scope');
    return {
      parts,
      knobs,
      scroll: { w: document.documentElement.scrollWidth, h: document.documentElement.scrollHeight },
      canvas: { width: canvas.width, height: canvas.height, css: box(canvas), ratio: window.devicePixelRatio },
      brand: document.querySelector('.brand').innerText.replace(/\s+/g, ' ').trim(),
    };
  });
}

const inside = (a, b, slack = 0.5) =>
  a.x >= b.x - slack && a.y >= b.y - slack && a.x + a.w <= b.x + b.w + slack && a.y + a.h <= b.y + b.h + slack;
const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

describe('layout', () => {
  for (const size of sizes) {
    test(`${size.width} x ${size.height}: every part visible, nothing cut or overlapping, no jumps`, async () => {
      const ui = await session.open({ width: size.width, height: size.height });
      try {
        await ui.evaluate(samfdScript(2, scopeReply((k) => 0.8 * Math.sin(k / 20), 0.7)));
        await ui.evaluate(samfdScript(3, Buffer.from('/tmp/a.zip')));
        const dir = ensureArtifactsDir();
        await ui.page.screenshot({ path: join(dir, `layout-${size.width}x${size.height}.png`) });
        const m = await measure(ui.page);
        const viewport = { x: 0, y: 0, w: size.width, h: size.height };

        assert.ok(m.scroll.w <= size.width && m.scroll.h <= size.height, `no scrolling: ${JSON.stringify(m.scroll)}`);
        const regions = ['.brand', '.display', '.meter', '.controls', '.status'];
        for (const r of regions) {
          assert.ok(inside(m.parts[r], viewport), `${r} inside the view: ${JSON.stringify(m.parts[r])}`);
          assert.ok(m.parts[r].w > 0 && m.parts[r].h > 0, `${r} has a size`);
        }
        for (let i = 0; i < regions.length; i++) {
          for (let j = i + 1; j < regions.length; j++) {
            assert.ok(!overlap(m.parts[regions[i]], m.parts[regions[j]]), `${regions[i]} and ${regions[j]} overlap`);
          }
        }
        assert.ok(inside(m.parts['#clip'], m.parts['.meter']) && inside(m.parts['.meter-readout'], m.parts['.meter']));
        assert.match(m.brand, /^BRACKLE .*ombrel v1\.0\.0$/);

        assert.equal(m.knobs.length, 5);
        m.knobs.forEach((k, i) => {
          for (const part of ['name', 'dial', 'value']) {
            assert.ok(inside(k[part], k.knob), `knob ${i} ${part} inside its control`);
          }
          assert.ok(inside(k.knob, m.parts['.controls']), `knob ${i} inside the controls`);
          assert.ok(!k.nameCut && !k.valueCut, `knob ${i} shows its whole name and value`);
          assert.ok(Math.min(k.dial.w, k.dial.h) >= size.minDial, `knob ${i} dial ${k.dial.w} x ${k.dial.h}`);
          assert.ok(k.numberFont >= size.minText, `knob ${i} value font ${k.numberFont}px`);
          assert.ok(!overlap(k.name, k.dial) || k.name.y + k.name.h <= k.dial.y + 1);
          if (i > 0) assert.ok(!overlap(m.knobs[i - 1].knob, k.knob), `knobs ${i - 1} and ${i} overlap`);
        });
        assert.equal(m.canvas.width, Math.round(m.canvas.css.w * m.canvas.ratio), 'the scope draws at device resolution');
        assert.equal(m.canvas.height, Math.round(m.canvas.css.h * m.canvas.ratio));

        // Extreme values, peaks and a long status text move nothing.
        for (const v of ['0.000000', '1.000000', '0.123456', '0.999999']) {
          for (let i = 0; i < 5; i++) await ui.evaluate(`SPVFD(${i}, ${v})`);
          for (const peak of [0, 0.001, 0.5, 1, 40]) await ui.evaluate(samfdScript(2, scopeReply(0, peak)));
          const again = await measure(ui.page);
          assert.deepEqual(again.parts, m.parts, `regions moved at value ${v}`);
          assert.deepEqual(
            again.knobs.map((k) => [k.knob, k.name, k.dial, k.value, k.number]),
            m.knobs.map((k) => [k.knob, k.name, k.dial, k.value, k.number]),
            `controls moved at value ${v}`,
          );
        }
        await ui.evaluate(samfdScript(3, Buffer.from(`/home/user/${'very-long-folder-name/'.repeat(20)}file.zip`)));
        const { '#status': longStatus, ...rest } = (await measure(ui.page)).parts;
        const { '#status': shortStatus, ...restBefore } = m.parts;
        assert.deepEqual(rest, restBefore, 'a long status text moves nothing');
        assert.equal(longStatus.h, shortStatus.h, 'a long status text is cut, not wrapped');
        assert.ok(inside(longStatus, m.parts['.status']), 'and stays inside the status line');
        assert.deepEqual(ui.errors.map(String), []);
      } finally {
        await ui.close();
      }
    });
  }

  test('loads from a file URL with no request outside its own folder and no build step', async () => {
    const ui = await session.open({});
    try {
      await ui.page.waitForTimeout(300);
      const folder = pageUrl.slice(0, pageUrl.lastIndexOf('/') + 1);
      assert.ok(ui.requests.length >= 3, `the page, its style and scripts: ${ui.requests}`);
      for (const url of ui.requests) assert.ok(url.startsWith(folder), `request outside the page folder: ${url}`);
      const names = await ui.page.evaluate(() => ({
        sliders: [...document.querySelectorAll('[role="slider"]')].map((e) => e.getAttribute('aria-label')),
        scope: document.getElementById('scope').getAttribute('aria-label'),
        meter: document.getElementById('meter').getAttribute('role'),
      }));
      assert.deepEqual(names.sliders, ['Resolution', 'Downsample', 'Gate Rate', 'Mix', 'Volume']);
      assert.ok(names.scope && names.meter === 'meter');
      const mix = ui.page.getByRole('slider', { name: 'Mix' });
      assert.equal(await mix.getAttribute('aria-valuetext'), '50.00 %');
      assert.deepEqual(ui.errors.map(String), []);
    } finally {
      await ui.close();
    }
  });
});
