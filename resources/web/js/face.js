'use strict';

// The faceplate's shading (a soft highlight at the top over a dark vertical gradient), painted
// once per size into an opaque canvas behind the panel. As CSS gradients it would be evaluated
// again under the oscilloscope for every trace, since WebKit's software rendering repaints
// everything beneath a changed area.
class PanelFace {
  constructor(canvas) {
    this.canvas = canvas;
    this.resize();
    new ResizeObserver(() => this.resize()).observe(canvas);
  }

  resize() {
    const { width, height } = canvasBackingSize(this.canvas);
    if (width === this.canvas.width && height === this.canvas.height) return;
    this.canvas.width = width;
    this.canvas.height = height;
    const ctx = this.canvas.getContext('2d', { alpha: false });
    const shade = ctx.createLinearGradient(0, 0, 0, height);
    shade.addColorStop(0, '#23262b');
    shade.addColorStop(0.55, '#1b1d21');
    shade.addColorStop(1, '#15171a');
    ctx.fillStyle = shade;
    ctx.fillRect(0, 0, width, height);
    // An ellipse 120 % wide and 80 % high around the top centre, faded out at 60 %.
    ctx.save();
    ctx.translate(width / 2, 0);
    ctx.scale(1.2 * width, 0.8 * height);
    const light = ctx.createRadialGradient(0, 0, 0, 0, 0, 0.6 * Math.SQRT1_2);
    light.addColorStop(0, 'rgba(255, 255, 255, 0.06)');
    light.addColorStop(1, 'rgba(255, 255, 255, 0)');
    ctx.fillStyle = light;
    ctx.fillRect(-0.5, 0, 1, 1);
    ctx.restore();
  }
}
