// Shared set-up of the page tests: the system's Chromium, the host's injected scripts with a
// recording message channel, and the plug-in's calls into the page.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const pageUrl = pathToFileURL(join(here, '../../resources/web/index.html')).href;
export const artifactsDir = join(here, 'artifacts');

function chromiumPath() {
  try {
    const found = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
    if (found) return found;
  } catch {
    // fall through to the Debian location
  }
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  throw new Error('chromium not found: install the Debian package chromium');
}

export async function launchBrowser() {
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  // Chromium refuses its sandbox as root, and CI containers often lack the namespaces it needs.
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  if (root || process.env.CI === 'true') args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

// What the web view host injects at document start, with postMessage recording instead of
// reaching a plug-in. The two key scripts are the host's own texts. Playwright runs init scripts
// inside a function, so the host's global function declaration becomes a window property.
const hostScripts = `
window.__sent = [];
window.__hostKeys = [];
window.webkit = { messageHandlers: {
  callback: { postMessage(m) { window.__sent.push(JSON.parse(JSON.stringify(m))); } },
  hostKey: { postMessage(m) { window.__hostKeys.push(JSON.parse(JSON.stringify(m))); } },
} };
window.IPlugSendMsg = function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); };
document.addEventListener('keydown', function(e) { if(document.activeElement.type != "text" && e.keyCode !== 32) { IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, 'A': e.altKey, 'isUp': false}); e.preventDefault(); }});
document.addEventListener('keyup', function(e) { if(document.activeElement.type != "text" && e.keyCode !== 32) { IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, 'A': e.altKey, 'isUp': true}); e.preventDefault(); }});
`;

// Floats as the plug-in's JSON writer prints whole values: 50.0, not 50.
function jsonFloat(v) {
  return Number.isInteger(v) ? `${v}.0` : String(v);
}

export function paramEntry({ id, name, min = 0, max = 100, def }) {
  return (
    `{"default":${jsonFloat(def)},"display_type":0,"id":${id},"max":${jsonFloat(max)},` +
    `"min":${jsonFloat(min)},"name":${JSON.stringify(name)},"rate":"control","type":"float"}`
  );
}

export const productParams = [
  { id: 0, name: 'Resolution', def: 50 },
  { id: 1, name: 'Downsample', def: 50 },
  { id: 2, name: 'Gate Rate', def: 0 },
  { id: 3, name: 'Mix', def: 50 },
  { id: 4, name: 'Volume', def: 100 },
];
export const productDefaults = [0.5, 0.5, 0, 0.5, 1];

export function paramsDocument(params = productParams) {
  return `{"id":"params","params":[${params.map(paramEntry).join(',')}]}`;
}

// The script text the plug-in evaluates for an arbitrary message.
export function samfdScript(msgTag, bytes) {
  if (bytes.length === 0) return `SAMFD(${msgTag}, 0, '')`;
  const text = Buffer.from(bytes).toString('base64');
  return `SAMFD(${msgTag}, ${text.length + 1}, '${text}')`;
}

export function scopeReply(points, peak) {
  const buffer = Buffer.alloc(2052);
  for (let k = 0; k < 512; k++) buffer.writeFloatLE(typeof points === 'function' ? points(k) : points, 4 * k);
  buffer.writeFloatLE(peak, 2048);
  return buffer;
}

// Options: the viewport, the parameter document (null for none) and the values sent after it,
// a fake clock, and a script run at document start after the host's scripts.
export async function openPage(
  browser,
  { width = 1024, height = 627, params, values = productDefaults, clock = false, initScript, url = pageUrl } = {},
) {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  const errors = [];
  const requests = [];
  page.on('pageerror', (e) => errors.push(e));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(new Error(m.text()));
  });
  page.on('request', (r) => requests.push(r.url()));
  await page.addInitScript(hostScripts);
  if (initScript) await page.addInitScript(initScript);
  if (clock) await page.clock.install();
  await page.goto(url);
  const ui = new PageUnderTest(page, errors, requests);
  if (params !== null) {
    await ui.evaluate(samfdScript(-1, Buffer.from(paramsDocument(params), 'utf8')));
    for (let i = 0; i < values.length; i++) await ui.evaluate(`SPVFD(${i}, ${values[i].toFixed(6)})`);
  }
  return ui;
}

export class PageUnderTest {
  constructor(page, errors, requests) {
    this.page = page;
    this.errors = errors;
    this.requests = requests;
  }

  // Runs a script text in the page the way the web view host does.
  evaluate(script) {
    return this.page.evaluate((text) => {
      (0, eval)(text);
    }, script);
  }

  sent() {
    return this.page.evaluate(() => window.__sent);
  }

  // Messages about parameters, leaving out polling and the host's key forwarding.
  async paramMessages() {
    return (await this.sent()).filter((m) => ['BPCFUI', 'SPVFUI', 'EPCFUI'].includes(m.msg));
  }

  clearSent() {
    return this.page.evaluate(() => {
      window.__sent.length = 0;
    });
  }

  knob(index) {
    return this.page.locator(`.knob[data-index="${index}"]`);
  }

  async knobCentre(index) {
    const box = await this.knob(index).locator('.knob-dial').boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  // The number and unit as shown, joined by one blank.
  async valueText(index) {
    const readout = this.knob(index).locator('.knob-value');
    return `${await readout.locator('.knob-number').innerText()} ${await readout.locator('.knob-unit').innerText()}`;
  }

  async close() {
    await this.page.context().close();
  }
}

export function ensureArtifactsDir() {
  mkdirSync(artifactsDir, { recursive: true });
  return artifactsDir;
}

// Splits parameter messages into gestures and checks each is begin, values, end for one index.
export function gestures(messages) {
  const result = [];
  let open = null;
  for (const m of messages) {
    if (m.msg === 'BPCFUI') {
      if (open) throw new Error(`BPCFUI inside an open gesture: ${JSON.stringify(messages)}`);
      open = { paramIdx: m.paramIdx, values: [] };
    } else if (m.msg === 'SPVFUI') {
      if (!open || m.paramIdx !== open.paramIdx) throw new Error(`SPVFUI outside its gesture: ${JSON.stringify(messages)}`);
      if (typeof m.value !== 'number' || m.value < 0 || m.value > 1) throw new Error(`value out of 0..1: ${m.value}`);
      open.values.push(m.value);
    } else if (m.msg === 'EPCFUI') {
      if (!open || m.paramIdx !== open.paramIdx) throw new Error(`EPCFUI without its begin: ${JSON.stringify(messages)}`);
      result.push(open);
      open = null;
    }
  }
  if (open) throw new Error(`gesture left open: ${JSON.stringify(messages)}`);
  return result;
}
