// The frames a page draws, seen from outside the page: before the page's own scripts run, the
// canvas's putImageData is wrapped to note the centre colour of every frame drawn (0xRRGGBB),
// in order, in window.frameLog. The page itself keeps no log.

// Wraps the drawing of every document that `page` loads from now on.
export async function logFrames(page) {
  await page.evaluateOnNewDocument(() => {
    window.frameLog = [];
    const putImageData = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function logged(image, ...rest) {
      const centre = 4 * ((image.height >> 1) * image.width + (image.width >> 1));
      window.frameLog.push(image.data[centre] << 16 | image.data[centre + 1] << 8 | image.data[centre + 2]);
      return putImageData.call(this, image, ...rest);
    };
  });
}

// The centre colours of the frames drawn so far.
export const frameLog = (page) => page.evaluate(() => window.frameLog);
