'use strict';

// Decodes the base64 payload of a plug-in call; null when the text is not base64.
function decodeBase64(text) {
  if (typeof text !== 'string' || text.length === 0) return new Uint8Array(0);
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

function decodeUtf8(bytes) {
  return utf8Decoder.decode(bytes);
}

// The host injects IPlugSendMsg at document start; without a host (page opened on its own)
// messages go nowhere.
function postToPlugin(message) {
  if (typeof IPlugSendMsg === 'function') IPlugSendMsg(message);
}
