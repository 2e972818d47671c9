'use strict';

// The backing-store size a canvas needs to be sharp at the display's pixel ratio: its CSS
// size times the ratio, at least one pixel each way.
function canvasBackingSize(canvas) {
  const ratio = window.devicePixelRatio || 1;
  return {
    ratio,
    width: Math.max(1, Math.round(canvas.clientWidth * ratio)),
    height: Math.max(1, Math.round(canvas.clientHeight * ratio)),
  };
}
