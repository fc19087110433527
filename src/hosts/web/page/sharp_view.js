// The machine's picture on the shown canvas, sharp at any size: each pixel
// grows by the largest whole multiple that fits, with hard edges, and only
// what is left over is scaled smoothly. All in device pixels, so that every
// line of one width keeps one weight on the screen.

// source: the canvas the program draws on, one pixel a pixel; shown: the
// canvas on the page; stage: the box the picture fills; scaling: the
// program's rule for the sizes (program.js's sharpScaling).
export function sharpView(source, shown, stage, scaling) {
  const middle = document.createElement('canvas');

  function draw() {
    const { wholeX, wholeY } = scaling(source.width, source.height, shown.width, shown.height);
    if (middle.width !== source.width * wholeX || middle.height !== source.height * wholeY) {
      middle.width = source.width * wholeX;
      middle.height = source.height * wholeY;
    }
    const hard = middle.getContext('2d');
    hard.imageSmoothingEnabled = false;
    hard.drawImage(source, 0, 0, middle.width, middle.height);
    const soft = shown.getContext('2d');
    const exact = middle.width === shown.width && middle.height === shown.height;
    soft.imageSmoothingEnabled = !exact;
    // The better filter spreads each line by the same weight wherever it falls.
    soft.imageSmoothingQuality = 'high';
    soft.drawImage(middle, 0, 0, shown.width, shown.height);
  }

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    // Always 4:3, as the monitor showed both the 720x400 text and the 640x480 graphics.
    const area = scaling(source.width, source.height, Math.floor(stage.clientWidth * ratio),
                         Math.floor(stage.clientHeight * ratio));
    const width = Math.max(1, area.width);
    const height = Math.max(1, area.height);
    if (shown.width !== width || shown.height !== height) {
      shown.width = width;
      shown.height = height;
    }
    shown.style.width = `${width / ratio}px`;
    shown.style.height = `${height / ratio}px`;
    draw();
  }

  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  // A move to a screen of another pixel ratio changes no CSS size.
  const watchRatio = () => {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      fit();
      watchRatio();
    }, { once: true });
  };
  watchRatio();
  fit();
  return { draw, fit };
}
