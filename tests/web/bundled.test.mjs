// The page as the bundles carry it (stylesheet and scripts inlined by cmake/InlinePage.cmake)
// is the source page: the same picture, the same controls, the same messages.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { useBrowser } from './page-session.mjs';

const { withPage } = useBrowser();
const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const folder = mkdtempSync(join(tmpdir(), 'brackle-page-'));
const bundled = join(folder, 'index.html');
execFileSync('cmake', [
  `-DSOURCE_DIR=${join(root, 'resources/web')}`,
  `-DOUTPUT=${bundled}`,
  '-P',
  join(root, 'cmake/InlinePage.cmake'),
]);
after(() => rmSync(folder, { recursive: true, force: true }));

async function look(url) {
  let picture;
  let messages;
  await withPage({ url, clock: true, values: [0.5, 0.25, 0, 0.75, 1] }, async (ui) => {
    picture = await ui.page.screenshot({ animations: 'disabled' });
    await ui.page.keyboard.press('Tab');
    await ui.page.keyboard.press('ArrowUp');
    messages = await ui.paramMessages();
  });
  return { picture, messages };
}

// Pixels of two PNG pictures that differ by more than a few levels in a channel: software
// rendering may dither a gradient differently from one page to the next, which no eye sees.
function differingPixels(page, a, b, tolerance = 8) {
  return page.evaluate(
    async ({ a, b, tolerance }) => {
      const pixels = async (base64) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height).data;
      };
      const [p, q] = [await pixels(a), await pixels(b)];
      if (p.length !== q.length) return -1;
      let count = 0;
      for (let i = 0; i < p.length; i += 4) {
        if (Math.max(Math.abs(p[i] - q[i]), Math.abs(p[i + 1] - q[i + 1]), Math.abs(p[i + 2] - q[i + 2])) > tolerance)
          count++;
      }
      return count;
    },
    { a: a.toString('base64'), b: b.toString('base64'), tolerance },
  );
}

describe('the bundled page', () => {
  test('is one file that requests nothing, and looks and behaves as the source page', async () => {
    const html = readFileSync(bundled, 'utf8');
    assert.doesNotMatch(html, /<script src=|<link rel="stylesheet"/);
    const source = await look(pathToFileURL(join(root, 'resources/web/index.html')).href);
    const inlined = await look(pathToFileURL(bundled).href);
    assert.ok(source.messages.length > 0, 'the key moved a control');
    assert.deepEqual(inlined.messages, source.messages);
    await withPage({ params: null }, async (ui) => {
      assert.equal(await differingPixels(ui.page, source.picture, inlined.picture), 0, 'the same picture');
    });
  });
});
