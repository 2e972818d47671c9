'use strict';

// Decodes the base64 payload of a plug-in call; null when the text is not base64. The engine's
// own decoder, where there is one, spares a string of byte characters per scope reply.
function decodeBase64(text) {
  if (typeof text !== 'string' || text.length === 0) return new Uint8Array(0);
  if (typeof Uint8Array.fromBase64 === 'function') {
    try {
      return Uint8Array.fromBase64(text);
    } catch (e) {
      return null;
    }
  }
  let binary;
  try {
    binary = atob(text);
  } catch (e) {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const utf8Decoder = new TextDecoder('utf-8');
const HOST_IS_LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// The little-endian 32-bit floats at the start of bytes, as a Float32Array of its own.
function readFloat32LE(bytes, count) {
  if (HOST_IS_LITTLE_ENDIAN) return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + 4 * count));
  const view = new DataView(bytes.buffer, bytes.byteOffset, 4 * count);
  const values = new Float32Array(count);
  for (let k = 0; k < count; k++) values[k] = view.getFloat32(4 * k, true);
  return values;
}

function decodeUtf8(bytes) {
  return utf8Decoder.decode(bytes);
}

// The host injects IPlugSendMsg at document start; without a host (page opened on its own)
// messages go nowhere.
function postToPlugin(message) {
  if (typeof IPlugSendMsg === 'function') IPlugSendMsg(message);
}
