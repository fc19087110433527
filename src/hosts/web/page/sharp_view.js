'use strict';
// The machine's picture on the shown canvas, sharp at any size: each pixel
// grows by the largest whole multiple that fits, with hard edges, and only
// what is left over is scaled smoothly. All in device pixels, so that every
// line of one width keeps one weight on the screen.
function SharpView(source, shown, stage) {
  var middle = document.createElement('canvas');

  function fit() {
    var ratio = window.devicePixelRatio || 1;
    // Always 4:3, as the monitor showed both the 720x400 text and the 640x480 graphics.
    var cssWidth = Math.min(stage.clientWidth, stage.clientHeight * 4 / 3);
    var width = Math.max(1, Math.floor(cssWidth * ratio));
    var height = Math.max(1, Math.round(width * 3 / 4));
    if (shown.width !== width || shown.height !== height) {
      shown.width = width;
      shown.height = height;
    }
    shown.style.width = width / ratio + 'px';
    shown.style.height = height / ratio + 'px';
    draw();
  }

  function draw() {
    var scaleX = Math.max(1, Math.floor(shown.width / source.width));
    var scaleY = Math.max(1, Math.floor(shown.height / source.height));
    if (middle.width !== source.width * scaleX || middle.height !== source.height * scaleY) {
      middle.width = source.width * scaleX;
      middle.height = source.height * scaleY;
    }
    var hard = middle.getContext('2d');
    hard.imageSmoothingEnabled = false;
    hard.drawImage(source, 0, 0, middle.width, middle.height);
    var soft = shown.getContext('2d');
    var exact = middle.width === shown.width && middle.height === shown.height;
    soft.imageSmoothingEnabled = !exact;
    // The better filter spreads each line by the same weight wherever it falls.
    soft.imageSmoothingQuality = 'high';
    soft.drawImage(middle, 0, 0, shown.width, shown.height);
  }

  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  // A move to a screen of another pixel ratio changes no CSS size.
  (function watchRatio() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener('change', function() {
      fit();
      watchRatio();
    }, { once: true });
  })();
  fit();
  return { draw: draw, fit: fit };
}
