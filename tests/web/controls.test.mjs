import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { gestures, paramsDocument, productParams, samfdScript } from './harness.mjs';
import { useBrowser } from './page-session.mjs';

const { withPage } = useBrowser();

describe('controls built from the parameter document', () => {
  test('the plug-in document gives five named controls with the values sent after it', async () => {
    assert.equal(Buffer.byteLength(paramsDocument()), 589, 'the document is the one the plug-in sends');
    await withPage({ values: [0.5, 0.25, 0, 0.123456, 1] }, async (ui) => {
      const knobs = ui.page.locator('.knob');
      assert.equal(await knobs.count(), 5);
      const names = await ui.page.locator('.knob').evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')));
      assert.deepEqual(names, ['Resolution', 'Downsample', 'Gate Rate', 'Mix', 'Volume']);
      const shown = [];
      for (let i = 0; i < 5; i++) shown.push(await ui.valueText(i));
      assert.deepEqual(shown, ['50.00 %', '25.00 %', '0.00 %', '12.35 %', '100.0 %']);
      const volume = ui.knob(4);
      assert.equal(await volume.getAttribute('role'), 'slider');
      assert.equal(await volume.getAttribute('tabindex'), '0');
      assert.equal(await volume.getAttribute('aria-valuemin'), '0');
      assert.equal(await volume.getAttribute('aria-valuemax'), '100');
      assert.equal(await volume.getAttribute('aria-valuenow'), '100.0');
      assert.equal(await volume.getAttribute('aria-valuetext'), '100.0 %');
      assert.deepEqual(await ui.paramMessages(), [], 'building and setting sends nothing');
    });
  });

  test('another document gives other controls: the list and ranges come from the document', async () => {
    const params = [
      { id: 0, name: 'Drive', min: -10, max: 10, def: 0 },
      { id: 1, name: 'Tone', min: 20, max: 220, def: 120 },
      { id: 2, name: 'Crüsh', min: 0, max: 1, def: 1 },
    ];
    await withPage({ params, values: [0.75, 0.1, 0.5] }, async (ui) => {
      assert.equal(await ui.page.locator('.knob').count(), 3);
      assert.equal(await ui.knob(2).getAttribute('aria-label'), 'Crüsh', 'names are decoded as UTF-8');
      assert.equal(await ui.knob(0).getAttribute('aria-valuenow'), '5.00');
      assert.equal(await ui.knob(1).getAttribute('aria-valuenow'), '40.00');
      assert.equal(await ui.knob(2).getAttribute('aria-valuenow'), '0.50');
      assert.equal(await ui.knob(0).getAttribute('aria-valuemin'), '-10');
    });
  });

  test('values sent before the document are applied when it arrives; bad calls change nothing', async () => {
    await withPage({ params: null }, async (ui) => {
      await ui.evaluate('SPVFD(3, 0.250000)');
      await ui.evaluate(samfdScript(-1, Buffer.from(paramsDocument(), 'utf8')));
      assert.equal(await ui.knob(3).getAttribute('aria-valuenow'), '25.00');
      assert.equal(await ui.knob(0).getAttribute('aria-valuenow'), '50.00', 'others start at their default');
      await ui.evaluate("SAMFD(-1, 5, 'e30=')"); // {} is not a params document
      await ui.evaluate("SAMFD(-1, 5, '!!!!')");
      await ui.evaluate('SPVFD(9, 0.5)');
      await ui.evaluate('SPVFD(1, 7)');
      await ui.evaluate('SCVFD(1, 0.5); SCMFD(1, 2, 3, "YWJj"); SMMFD(144, 60, 100)');
      assert.equal(await ui.page.locator('.knob').count(), 5);
      assert.equal(await ui.knob(1).getAttribute('aria-valuenow'), '100.00', 'out-of-range values are clamped');
      assert.deepEqual(await ui.paramMessages(), []);
    });
  });

  test('the same document again keeps the controls, focus and values; another one rebuilds them', async () => {
    await withPage({ values: [0.5, 0.25, 0, 0.5, 1] }, async (ui) => {
      const sameDocument = samfdScript(-1, Buffer.from(paramsDocument(), 'utf8'));
      await ui.knob(1).focus();
      await ui.page.evaluate(() => {
        window.__firstKnob = document.querySelector('.knob[data-index="1"]');
      });
      await ui.evaluate(sameDocument);
      await ui.evaluate('SPVFD(1, 0.750000)');
      const kept = await ui.page.evaluate(
        () => window.__firstKnob === document.querySelector('.knob[data-index="1"]') &&
          document.activeElement === window.__firstKnob,
      );
      assert.equal(kept, true, 'the same knob, still focused');
      assert.equal(await ui.knob(1).getAttribute('aria-valuenow'), '75.00');

      const params = [{ id: 0, name: 'Drive', min: -10, max: 10, def: 0 }];
      await ui.evaluate(samfdScript(-1, Buffer.from(paramsDocument(params), 'utf8')));
      assert.equal(await ui.page.locator('.knob').count(), 1);
      await ui.evaluate(sameDocument);
      assert.equal(await ui.page.locator('.knob').count(), 5, 'the first document again rebuilds');
    });
  });
});

describe('host values', () => {
  test('SPVFD moves a control and sends nothing back, also while another control is dragged', async () => {
    await withPage({}, async (ui) => {
      await ui.evaluate('SPVFD(2, 0.750000)');
      assert.equal(await ui.knob(2).getAttribute('aria-valuenow'), '75.00');
      const before = await ui.knob(2).locator('.knob-arc').evaluate((e) => e.style.strokeDasharray);
      assert.match(before, /^75(\.0+)?(px)?,? /);

      const start = await ui.knobCentre(0);
      await ui.page.mouse.move(start.x, start.y);
      await ui.page.mouse.down();
      await ui.page.mouse.move(start.x, start.y - 20, { steps: 4 });
      await ui.evaluate('SPVFD(3, 0.100000)');
      await ui.page.mouse.move(start.x, start.y - 40, { steps: 4 });
      await ui.page.mouse.up();

      assert.equal(await ui.knob(3).getAttribute('aria-valuenow'), '10.00');
      const messages = await ui.paramMessages();
      assert.ok(messages.every((m) => m.paramIdx === 0), JSON.stringify(messages));
      assert.equal(gestures(messages).length, 1);
    });
  });

  test('a host value for the control being dragged waits until the gesture ends', async () => {
    await withPage({}, async (ui) => {
      const start = await ui.knobCentre(1);
      await ui.page.mouse.move(start.x, start.y);
      await ui.page.mouse.down();
      await ui.page.mouse.move(start.x, start.y - 20, { steps: 2 });
      const duringDrag = await ui.knob(1).getAttribute('aria-valuenow');
      await ui.evaluate('SPVFD(1, 0.900000)');
      assert.equal(await ui.knob(1).getAttribute('aria-valuenow'), duringDrag, 'no jump under the pointer');
      await ui.page.mouse.up();
      assert.equal(await ui.knob(1).getAttribute('aria-valuenow'), '90.00');
    });
  });
});

describe('user gestures', () => {
  test('a vertical drag sends begin, rising values in 0..1 and end for the dragged index', async () => {
    await withPage({}, async (ui) => {
      const start = await ui.knobCentre(3);
      await ui.page.mouse.move(start.x, start.y);
      await ui.page.mouse.down();
      await ui.page.mouse.move(start.x, start.y - 60, { steps: 6 });
      await ui.page.mouse.move(start.x, start.y - 400, { steps: 6 }); // well past the top
      await ui.page.mouse.up();
      const messages = await ui.paramMessages();
      assert.equal(messages[0].msg, 'BPCFUI');
      assert.equal(messages.at(-1).msg, 'EPCFUI');
      const [gesture] = gestures(messages);
      assert.equal(gesture.paramIdx, 3);
      assert.ok(gesture.values.length >= 6, `values: ${gesture.values}`);
      for (let k = 1; k < gesture.values.length; k++) assert.ok(gesture.values[k] > gesture.values[k - 1]);
      assert.equal(gesture.values.at(-1), 1, 'a drag past the end stops at 1');
      assert.ok(Math.abs(gesture.values[5] - 0.8) < 1e-9, 'an unmodified drag moves the whole range in 200 px');
      assert.equal(await ui.knob(3).getAttribute('aria-valuenow'), '100.00');
    });
  });

  test('a horizontal drag to the left lowers the value; Shift makes it ten times finer', async () => {
    await withPage({}, async (ui) => {
      const start = await ui.knobCentre(0);
      await ui.page.mouse.move(start.x, start.y);
      await ui.page.mouse.down();
      await ui.page.mouse.move(start.x - 40, start.y, { steps: 4 });
      await ui.page.mouse.up();
      await ui.page.keyboard.down('Shift');
      await ui.page.mouse.down();
      await ui.page.mouse.move(start.x - 80, start.y, { steps: 4 });
      await ui.page.mouse.up();
      await ui.page.keyboard.up('Shift');
      const [coarse, fine] = gestures(await ui.paramMessages());
      assert.ok(Math.abs(coarse.values.at(-1) - 0.3) < 1e-9, `coarse ${coarse.values}`);
      assert.ok(Math.abs(fine.values.at(-1) - 0.28) < 1e-9, `fine ${fine.values}`);
    });
  });

  test('a click without movement sends nothing; a double-click restores the default', async () => {
    await withPage({ values: [0.5, 0.5, 0.8, 0.5, 1] }, async (ui) => {
      const centre = await ui.knobCentre(2);
      await ui.page.mouse.click(centre.x, centre.y);
      assert.deepEqual(await ui.paramMessages(), []);
      await ui.page.mouse.dblclick(centre.x, centre.y);
      assert.deepEqual(gestures(await ui.paramMessages()), [{ paramIdx: 2, values: [0] }]);
      assert.equal(await ui.knob(2).getAttribute('aria-valuenow'), '0.00');

      await ui.clearSent();
      const volume = await ui.knobCentre(4);
      await ui.evaluate('SPVFD(4, 0.200000)');
      await ui.page.mouse.dblclick(volume.x, volume.y);
      assert.deepEqual(gestures(await ui.paramMessages()), [{ paramIdx: 4, values: [1] }]);
      assert.equal(await ui.valueText(4), '100.0 %');
    });
  });

  test('a wheel burst is one gesture; up raises, down lowers', async () => {
    await withPage({}, async (ui) => {
      const centre = await ui.knobCentre(1);
      await ui.page.mouse.move(centre.x, centre.y);
      for (let k = 0; k < 3; k++) await ui.page.mouse.wheel(0, -100);
      await ui.page.waitForFunction(() => window.__sent.some((m) => m.msg === 'EPCFUI'));
      for (let k = 0; k < 2; k++) await ui.page.mouse.wheel(0, 100);
      await ui.page.waitForFunction(() => window.__sent.filter((m) => m.msg === 'EPCFUI').length === 2);
      const [up, down] = gestures(await ui.paramMessages());
      assert.equal(up.paramIdx, 1);
      assert.deepEqual(up.values.map((v) => v.toFixed(6)), ['0.520000', '0.540000', '0.560000']);
      assert.deepEqual(down.values.map((v) => v.toFixed(6)), ['0.540000', '0.520000']);
      assert.equal(await ui.page.evaluate(() => document.scrollingElement.scrollTop), 0, 'the wheel does not scroll');
    });
  });

  test('each key press is one gesture: arrows, Shift, PageUp/PageDown, Home and End', async () => {
    await withPage({}, async (ui) => {
      await ui.knob(3).focus();
      const presses = ['ArrowUp', 'ArrowRight', 'ArrowDown', 'Shift+ArrowUp', 'PageUp', 'PageDown', 'PageDown', 'End', 'Home'];
      for (const key of presses) await ui.page.keyboard.press(key);
      await ui.page.keyboard.press('ArrowLeft'); // already at 0: nothing to send
      await ui.page.keyboard.press('x'); // not a control key
      const sent = gestures(await ui.paramMessages());
      assert.ok(sent.every((g) => g.paramIdx === 3 && g.values.length === 1));
      assert.deepEqual(
        sent.map((g) => g.values[0]),
        [0.51, 0.52, 0.51, 0.511, 0.611, 0.511, 0.411, 1, 0],
      );
      const forwarded = (await ui.sent()).filter((m) => m.msg === 'SKPFUI');
      assert.ok(forwarded.length > 0, 'the host key scripts still see the keys');
      assert.equal(await ui.knob(3).getAttribute('aria-valuenow'), '0.00');
    });
  });

  test('a key press during a drag joins the open gesture instead of nesting another', async () => {
    await withPage({}, async (ui) => {
      const start = await ui.knobCentre(0);
      await ui.page.mouse.move(start.x, start.y);
      await ui.page.mouse.down();
      await ui.page.mouse.move(start.x, start.y - 20, { steps: 2 });
      await ui.page.keyboard.press('ArrowUp');
      await ui.page.mouse.move(start.x, start.y - 40, { steps: 2 });
      await ui.page.mouse.up();
      const sent = gestures(await ui.paramMessages());
      assert.equal(sent.length, 1);
      assert.ok(sent[0].values.includes(0.61), JSON.stringify(sent[0].values));
    });
  });
});

describe('document ids', () => {
  test('controls take their index from "id" so messages carry the plug-in index', async () => {
    const params = productParams.map((p) => ({ ...p, id: p.id + 10 }));
    await withPage({ params, values: [] }, async (ui) => {
      await ui.knob(12).focus();
      await ui.page.keyboard.press('End');
      assert.deepEqual(gestures(await ui.paramMessages()), [{ paramIdx: 12, values: [1] }]);
    });
  });
});
