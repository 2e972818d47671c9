import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { useBrowser } from './page-session.mjs';

const { withPage } = useBrowser();

// Runs before the page's own listeners and reads each key event once it has been dispatched:
// whether anything cancelled it.
const recordKeys = `
window.__keys = [];
for (const type of ['keydown', 'keyup'])
  window.addEventListener(type, (e) => setTimeout(() => window.__keys.push({ type, key: e.key, prevented: e.defaultPrevented })), true);
`;

// What the page sent apart from the scope poller's requests, which a slow run may retry at
// any moment (the pages here get no scope replies).
async function sentByKeys(ui) {
  return (await ui.sent()).filter((m) => m.msg !== 'SAMFUI');
}

async function focusedIndex(ui) {
  return ui.page.evaluate(() => {
    const el = document.activeElement;
    return el && el.classList.contains('knob') ? Number(el.dataset.index) : -1;
  });
}

async function ringedKnobs(ui) {
  return ui.page
    .locator('.knob')
    .evaluateAll((els) => els.filter((e) => getComputedStyle(e).outlineStyle !== 'none').map((e) => Number(e.dataset.index)));
}

async function keyLog(ui) {
  await ui.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  return ui.page.evaluate(() => window.__keys.splice(0));
}

describe('keyboard', () => {
  test('a clicked knob shows its focus; Tab and Shift+Tab go round the five knobs', async () => {
    await withPage({ initScript: recordKeys }, async (ui) => {
      assert.deepEqual(await ringedKnobs(ui), []);
      const centre = await ui.knobCentre(2);
      await ui.page.mouse.click(centre.x, centre.y);
      assert.equal(await focusedIndex(ui), 2);
      assert.deepEqual(await ringedKnobs(ui), [2], 'the click shows the ring on the clicked knob only');
      const order = [];
      for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
        await ui.page.keyboard.press(key);
        order.push(await focusedIndex(ui));
      }
      assert.deepEqual(order, [3, 4, 0, 4, 3, 2, 1]);
      assert.deepEqual(await ringedKnobs(ui), [1]);
      const tabs = (await keyLog(ui)).filter((k) => k.key === 'Tab');
      assert.ok(tabs.length === 14 && tabs.every((k) => k.prevented), 'the page keeps Tab from the browser');
      assert.deepEqual(await ui.paramMessages(), []);
      await ui.page.mouse.click(5, 5);
      assert.equal(await focusedIndex(ui), -1);
      assert.deepEqual(await ringedKnobs(ui), [], 'a click beside the knobs takes the focus away');
    });
  });

  test('Tab with no knob focused enters the knobs at the first or the last', async () => {
    for (const [key, expected] of [['Tab', 0], ['Shift+Tab', 4]]) {
      await withPage({}, async (ui) => {
        await ui.page.keyboard.press(key);
        assert.equal(await focusedIndex(ui), expected, key);
      });
    }
  });

  test('keys the knobs do not take are left to the host: not cancelled, unseen by its key scripts', async () => {
    await withPage({ initScript: recordKeys }, async (ui) => {
      await ui.knob(3).click();
      await ui.clearSent();
      await keyLog(ui);
      const left = ['a', 'Escape', 'F1', 'Control+s', 'Control+a', 'Control+ArrowRight', 'Alt+ArrowUp'];
      for (const key of left) await ui.page.keyboard.press(key);
      const log = await keyLog(ui);
      assert.ok(log.length >= 2 * left.length, JSON.stringify(log));
      assert.deepEqual(log.filter((k) => k.prevented), [], 'nothing was cancelled');
      assert.deepEqual(await sentByKeys(ui), [], 'the host key scripts saw none of them and no knob moved');
      assert.deepEqual(await ui.page.evaluate(() => window.__hostKeys), []);
      assert.equal(await focusedIndex(ui), 3);
      await ui.page.keyboard.press('Space');
      assert.deepEqual(await ui.page.evaluate(() => window.__hostKeys), [{ keyCode: 32 }], 'Space is named back with a knob focused too');
      assert.deepEqual(await sentByKeys(ui), []);
    });
  });

  test('move keys go to the focused knob; without one they and Space are cancelled and named back to the host', async () => {
    await withPage({ initScript: recordKeys }, async (ui) => {
      await ui.knob(0).click();
      await ui.clearSent();
      await ui.page.keyboard.press('ArrowRight');
      const taken = await keyLog(ui);
      assert.ok(taken.every((k) => k.prevented), JSON.stringify(taken));
      const sent = await ui.sent();
      assert.ok(sent.some((m) => m.msg === 'SPVFUI' && m.paramIdx === 0), 'the knob moved');
      assert.ok(sent.some((m) => m.msg === 'SKPFUI' && m.keyCode === 39), 'the host key scripts still see it');

      await ui.page.mouse.click(5, 5);
      await ui.clearSent();
      const keys = ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', 'Space'];
      for (const key of keys) await ui.page.keyboard.press(key);
      assert.deepEqual(
        (await ui.page.evaluate(() => window.__hostKeys)).map((m) => m.keyCode),
        [37, 38, 39, 40, 33, 34, 36, 35, 32],
        'one report per press, none per release',
      );
      assert.ok((await keyLog(ui)).every((k) => k.prevented), 'WebKit must not act on them itself');
      assert.deepEqual(await sentByKeys(ui), [], 'no knob moved and the host key scripts saw nothing');
    });
  });
});
