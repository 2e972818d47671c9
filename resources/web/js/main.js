'use strict';

const MSG_TAG_PARAMS = -1;
const MSG_TAG_SCOPE_REQUEST = 1;
const MSG_TAG_SCOPE_DATA = 2;
const MSG_TAG_STATUS = 3;
const SCOPE_REPLY_BYTES = 4 * (SCOPE_POINTS + 1);
const STATUS_DOWNLOAD_FAILED = 'Download failed';
const SCOPE_REQUEST_MESSAGE = { msg: 'SAMFUI', msgTag: MSG_TAG_SCOPE_REQUEST, ctrlTag: -1 };
const nativeScope = nativeScopeSink();

const editor = {
  knobs: new Map(), // parameter index -> Knob
  valuesBeforeParams: new Map(), // SPVFD calls that came before the parameter document
  paramsText: null, // the parameter document the controls were built from
  controls: document.getElementById('controls'),
  status: document.getElementById('status'),
  face: new PanelFace(document.getElementById('panel-face')),
  scope: new Scope(document.getElementById('scope'), document.getElementById('scope-grid'), {
    drawsTrace: !nativeScope,
  }),
  meter: new PeakMeter({
    track: document.getElementById('meter'),
    bar: document.getElementById('meter-bar'),
    readout: document.getElementById('meter-readout'),
    clip: document.getElementById('clip'),
    scale: document.getElementById('meter-scale'),
    drawsBar: !nativeScope,
  }),
};

const gestureSink = {
  begin: (paramIdx) => postToPlugin({ msg: 'BPCFUI', paramIdx }),
  value: (paramIdx, value) => postToPlugin({ msg: 'SPVFUI', paramIdx, value }),
  end: (paramIdx) => postToPlugin({ msg: 'EPCFUI', paramIdx }),
};

new KnobKeyboard(() => Array.from(editor.knobs.values(), (knob) => knob.element)).install(window);

// Either the page polls for traces and draws them, or the host process does both over it.
editor.poller = nativeScope
  ? null
  : new ScopePoller(
      () => postToPlugin(SCOPE_REQUEST_MESSAGE),
      (now) => editor.meter.tick(now),
    );
editor.nativeScope = nativeScope
  ? new NativeScopeLink(nativeScope, {
      scopeCanvas: document.getElementById('scope'),
      meterCanvas: document.getElementById('meter-bar'),
      scope: editor.scope,
      request: SCOPE_REQUEST_MESSAGE,
      replyTag: MSG_TAG_SCOPE_DATA,
    })
  : null;

// One element of the "params" array, or null when it lacks what a control needs.
function readParamDescription(entry, position) {
  if (!entry || typeof entry !== 'object') return null;
  const { min, max, name } = entry;
  if (!Number.isFinite(min) || !Number.isFinite(max) || typeof name !== 'string') return null;
  const index = Number.isInteger(entry.id) ? entry.id : position;
  const span = max - min;
  const fallback = Number.isFinite(entry.default) ? entry.default : min;
  const defaultValue = span > 0 ? clamp01((fallback - min) / span) : 0;
  return { index, name, min, max: span > 0 ? max : min + 1, defaultValue };
}

function buildControls(description) {
  if (!description || description.id !== 'params' || !Array.isArray(description.params)) return;
  for (const knob of editor.knobs.values()) knob.dispose();
  editor.knobs.clear();
  description.params.forEach((entry, position) => {
    const param = readParamDescription(entry, position);
    if (!param || editor.knobs.has(param.index)) return;
    const knob = new Knob(param, gestureSink);
    editor.knobs.set(param.index, knob);
    editor.controls.append(knob.element);
  });
  editor.controls.style.setProperty('--knob-count', String(Math.max(1, editor.knobs.size)));
  for (const [index, value] of editor.valuesBeforeParams) editor.knobs.get(index)?.setFromHost(value);
  editor.valuesBeforeParams.clear();
}

function showScopeReply(bytes) {
  editor.poller?.replied();
  if (bytes.length < SCOPE_REPLY_BYTES) return;
  const values = readFloat32LE(bytes, SCOPE_POINTS + 1);
  editor.scope.show(values.subarray(0, SCOPE_POINTS));
  editor.meter.push(values[SCOPE_POINTS], performance.now());
}

function showStatus(bytes) {
  const text = bytes.length > 0 ? decodeUtf8(bytes) : STATUS_DOWNLOAD_FAILED;
  editor.status.textContent = text;
  editor.status.title = text;
  editor.status.classList.toggle('is-error', bytes.length === 0);
}

// Page functions the plug-in calls by evaluating script text; they must stay global.

function SPVFD(paramIdx, value) {
  const knob = editor.knobs.get(paramIdx);
  if (knob) knob.setFromHost(value);
  else if (Number.isInteger(paramIdx) && Number.isFinite(value)) editor.valuesBeforeParams.set(paramIdx, value);
}

function SAMFD(msgTag, dataSize, base64) {
  const bytes = decodeBase64(base64);
  if (bytes === null) {
    if (msgTag === MSG_TAG_SCOPE_DATA) editor.poller?.replied();
    return;
  }
  switch (msgTag) {
    case MSG_TAG_PARAMS: {
      // The plug-in may hand the page its document before it has loaded and again after;
      // the same document again keeps the controls as they are (focus, a drag under way).
      let text, description;
      try {
        text = decodeUtf8(bytes);
        if (text === editor.paramsText) return;
        description = JSON.parse(text);
      } catch (e) {
        return;
      }
      editor.paramsText = text;
      buildControls(description);
      break;
    }
    case MSG_TAG_SCOPE_DATA:
      showScopeReply(bytes);
      break;
    case MSG_TAG_STATUS:
      showStatus(bytes);
      break;
    default:
      break;
  }
}

// The host process's reading of the meter it draws; null stands for no level (-inf).
function nativeMeterReading(levelDb, holdDb, clipped) {
  editor.meter.showReading(levelDb ?? -Infinity, holdDb ?? -Infinity, clipped === true);
}

// Part of the protocol, but this product's plug-in never sends them.
function SCVFD(ctrlTag, value) {}
function SCMFD(ctrlTag, msgTag, dataSize, base64) {}
function SMMFD(statusByte, dataByte1, dataByte2) {}
