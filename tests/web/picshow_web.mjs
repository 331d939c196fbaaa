// The web build of picshow in headless Chromium, on the end-to-end test's data: the start
// prompt, the title fading in, the music running and moving the show on, the menu and its
// marker, a chosen picture through black, clicks that lead back to the menu and open an entry,
// full screen, Escape and a start again after the end; folders dropped on the page (two of them
// within 20 ms, two in one moment, one with a picture over the show's limit); a folder of 40 PNG
// photos and a module, made at the canvas's size in device pixels, whose made menu reaches its
// last entry; and a phone: the show's keys as buttons under the picture, a show of one's own
// photos opened with the page's button, and taps on the picture that lead back to the menu and
// open an entry. Fades are judged from the centre colour of every frame drawn (frame_log.mjs);
// still pictures and the marker from the canvas's pixels, exact where the desktop test is.
// Nothing is decided by a fixed sleep: every check waits for its condition up to a generous
// deadline.
// Usage: node picshow_web.mjs CHROMIUM PAGE_FOLDER DATA_FOLDER, with the kit's values in the
// environment.
import { cp, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { deflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { frameLog, logFrames } from './frame_log.mjs';
import { serve } from './serve.mjs';

const [browserPath, pageFolder, dataFolder] = process.argv.slice(2);
const value = (name) => parseInt(process.env[name], 16);
const number = (name) => parseInt(process.env[name], 10);
const [title, second, third, fifth, menu, marker, madeMenu] =
  ['picture_0', 'picture_1', 'picture_3', 'picture_4', 'menu', 'marker', 'made_menu'].map(value);
const deadlineMs = 30000;  // for anything that takes a few seconds on an idle machine
const hex = (colour) => colour.toString(16).padStart(6, '0');

// ---- colours ----

const channels = (colour) => [colour >> 16 & 255, colour >> 8 & 255, colour & 255];
// Within `tolerance` in every channel (JPEG rounding).
const near = (a, b, tolerance = 12) => channels(a).every((channel, i) => Math.abs(channel - channels(b)[i]) <= tolerance);
const level = (colour) => Math.max(...channels(colour));

// ---- waiting ----

async function waitFor(what, condition) {
  const deadline = Date.now() + deadlineMs;
  for (;;) {
    const result = await condition();
    if (result) return result;
    if (Date.now() > deadline) throw new Error(what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// ---- what the page shows ----

const frameCount = async (page) => (await frameLog(page)).length;
const phase = (page) => page.evaluate(() => window.picshow.phase);

// Resolves once the browser has shown `count` more frames of its display (counted around the
// page's count of the animation frames it asks for).
const displayFrames = (page, count) => page.evaluate((count) => new Promise((resolve) => {
  const next = () => (--count > 0 ? window.testAnimationFrame(next) : resolve());
  window.testAnimationFrame(next);
}), count);
const animationFramesAsked = (page) => page.evaluate(() => window.animationFramesAsked);

// The colours at [x, y] points of what the canvas shows, in the show's own pixels however the
// page scales it.
const canvasColours = (page, points) => page.evaluate((points) => {
  const canvas = document.getElementById('screen');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  return points.map(([x, y]) => {
    const at = 4 * (y * canvas.width + x);
    return pixels[at] << 16 | pixels[at + 1] << 8 | pixels[at + 2];
  });
}, points);

// The point of the page where the canvas shows its pixel [x, y], however the page scales it.
const pageAt = (page, [x, y]) => page.$eval('#screen', (canvas, x, y) => {
  const place = canvas.getBoundingClientRect();
  return { x: place.left + (x + 0.5) * place.width / canvas.width, y: place.top + (y + 0.5) * place.height / canvas.height };
}, x, y);

// Keeps what the canvas shows, for changesSinceKept.
const keepCanvas = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  window.keptCanvas = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
});
// Where the canvas differs from what was kept: the middle row of each run of rows that differ,
// top to bottom, and the middle column of all that differs.
const changesSinceKept = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const runs = [];
  let columns = 0, count = 0;
  for (let y = 0; y < canvas.height; y++) {
    let differs = false;
    for (let x = 0; x < canvas.width; x++) {
      const at = 4 * (y * canvas.width + x);
      if (pixels[at] === window.keptCanvas[at] && pixels[at + 1] === window.keptCanvas[at + 1] && pixels[at + 2] === window.keptCanvas[at + 2]) continue;
      differs = true;
      columns += x;
      count++;
    }
    if (!differs) continue;
    if (runs.length && runs.at(-1).to === y - 1) runs.at(-1).to = y;
    else runs.push({ from: y, to: y });
  }
  return { rows: runs.map((run) => (run.from + run.to) / 2), column: count ? columns / count : null };
});

// The box of an element of the page, or null when it is not shown.
const box = (page, selector) => page.$eval(selector, (element) => {
  const { left, top, right, bottom } = element.getBoundingClientRect();
  return right > left && bottom > top ? { left, top, right, bottom } : null;
});
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The marker square of menu entry `entry` exactly in the marker colour, the pixels just outside
// it in the menu's, and the menu at the centre.
async function menuWithMarkerAt(page, entry) {
  const row = number(`marker_row_${entry}`), column = number('marker_column');
  const reach = number('marker_reach'), size = number('marker_size');
  const inside = [];
  for (let y = row - reach; y < row - reach + size; y++) {
    for (let x = column - reach; x < column - reach + size; x++) inside.push([x, y]);
  }
  const outside = [[column - reach - 1, row], [column - reach + size, row], [column, row - reach - 1], [column, row - reach + size]];
  const colours = await canvasColours(page, [[320, 240], ...inside, ...outside]);
  return near(colours[0], menu) && colours.slice(1, 1 + inside.length).every((colour) => colour === marker) &&
    colours.slice(1 + inside.length).every((colour) => near(colour, menu));
}

// ---- the checks ----

const pageErrors = [];
let lastPage = null;  // whose state a failure reports

// `viewport` as puppeteer takes it; `before` runs in the page before its scripts.
async function openPage(browser, url, viewport = { width: 640, height: 480 }, before = null) {
  const page = lastPage = await browser.newPage();
  await page.setViewport(viewport);
  await logFrames(page);
  await page.evaluateOnNewDocument(() => {
    window.animationFramesAsked = 0;
    window.testAnimationFrame = requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => {
      window.animationFramesAsked++;
      return window.testAnimationFrame(callback);
    };
    window.dropTimes = [];
    addEventListener('drop', (event) => window.dropTimes.push(event.timeStamp), true);
  });
  if (before) await page.evaluateOnNewDocument(before);
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(url);
  await waitFor('the page did not come up with its start prompt', async () => await phase(page) === 'prompt');
  return page;
}

const titleShown = (page, from = 0) => waitFor(`the title did not show (frames: ${from})`,
  async () => (await frameLog(page)).slice(from).some((colour) => near(colour, title)));

async function checkShow(browser, url) {
  const page = await openPage(browser, url);
  const stage = await box(page, '#stage');
  const prompt = await page.$eval('#prompt', (prompt) => !prompt.hidden && prompt.textContent);
  if (!/click/i.test(prompt) || !/drop/i.test(prompt) || !/JPEG/.test(prompt) || !/module/.test(prompt)) {
    throw new Error(`the start prompt does not say how to start and what to drop: ${prompt}`);
  }
  if (await frameCount(page)) throw new Error('the show ran before the first click');

  // Space starts the show, and is not taken for the show's Space (to the menu).
  await page.keyboard.press('Space');
  await titleShown(page);
  const size = await page.$eval('#screen', (canvas) => [canvas.width, canvas.height]);
  if (size.join('x') !== '640x480') throw new Error(`the default show is made at ${size.join('x')}, not 640x480`);
  const beforeTitle = (await frameLog(page)).filter((_, i, log) => !log.slice(0, i + 1).some((colour) => near(colour, title)));
  if (!beforeTitle.some((colour) => level(colour) >= 24 && level(colour) <= 200)) {
    throw new Error('the title was at full brightness without a fade-in');
  }
  const canvas = await box(page, '#screen');
  if (canvas.left < stage.left || canvas.top < stage.top || canvas.right > stage.right || canvas.bottom > stage.bottom) {
    throw new Error(`the picture ${JSON.stringify(canvas)} is not within its place ${JSON.stringify(stage)}`);
  }

  const audio = () => page.evaluate(() => ({ state: window.picshow.audio.context?.state, consumed: window.picshow.audio.consumed() }));
  const heard = await audio();
  if (heard.state !== 'running') throw new Error(`the audio context is ${heard.state}`);
  await waitFor('the audio output does not advance', async () => (await audio()).consumed > heard.consumed + 4410);

  await waitFor('the second picture did not follow the title with the music',
    async () => (await frameLog(page)).some((colour) => near(colour, second)));

  await page.keyboard.press('Space');
  await waitFor('Space did not open the menu with the marker on entry 2', () => menuWithMarkerAt(page, 2));
  await page.keyboard.press('ArrowDown');
  await waitFor('one press of Down did not move the marker from 2 to 3', () => menuWithMarkerAt(page, 3));
  // The menu stands still: the canvas is drawn only when a frame differs from the last one.
  const afterDown = await frameCount(page);
  await displayFrames(page, 30);
  if (await frameCount(page) > afterDown + 2) throw new Error('the still menu was drawn again and again');
  if (!await menuWithMarkerAt(page, 3)) throw new Error('one press of Down moved the marker more than one entry');
  // Nor does the page ask for animation frames meanwhile: it waits for the music or a key.
  await waitFor('the still menu kept asking for animation frames', async () => {
    const asked = await animationFramesAsked(page);
    await displayFrames(page, 10);
    return await animationFramesAsked(page) === asked;
  });

  const beforeEnter = await frameCount(page);
  await page.keyboard.press('Enter');
  await waitFor('Enter did not show the chosen picture',
    async () => (await frameLog(page)).slice(beforeEnter).some((colour) => near(colour, third)));
  const transition = (await frameLog(page)).slice(beforeEnter);
  const darkest = Math.min(...transition.slice(0, transition.findIndex((colour) => near(colour, third))).map(level));
  if (!(darkest < 24)) throw new Error(`the chosen picture came without a fade through black (darkest level ${darkest})`);

  // A click on the picture leads back to the menu; one on entry 4, in the picture scaled to the
  // page, opens picture 4.
  const shown = (colour, from) => async () => (await frameLog(page)).slice(from).some((seen) => near(seen, colour));
  await displayFrames(page, 2);
  const beforeClick = await frameCount(page);
  const centre = await pageAt(page, [320, 240]);
  await page.mouse.click(centre.x, centre.y);
  await waitFor('a click on the chosen picture did not lead back to the menu', () => menuWithMarkerAt(page, 3));
  if (!(await frameLog(page)).slice(beforeClick).some((colour) => level(colour) < 24)) throw new Error('the menu came back without a fade through black');
  const beforeEntry = await frameCount(page);
  const entry = await pageAt(page, [number('marker_column') + 150, number('marker_row_4')]);
  await page.mouse.click(entry.x, entry.y);
  await waitFor('a click on entry 4 did not open picture 4', shown(fifth, beforeEntry));

  const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
  await page.keyboard.press('KeyF');
  await waitFor('F did not switch to full screen', fullScreen);
  await page.keyboard.press('Escape');
  await waitFor('Escape did not end the show', async () => await phase(page) === 'ended');
  await waitFor('Escape did not leave full screen', async () => !await fullScreen());
  const ended = await page.$eval('#prompt', (prompt) => !prompt.hidden && prompt.textContent);
  if (!/ended/.test(ended) || !/again/.test(ended)) throw new Error(`the end does not say how to start again: ${ended}`);
  if (await box(page, '#screen')) throw new Error('the last picture stays under the end\'s prompt');

  // A key after the end starts the show again, from its title.
  const beforeAgain = await frameCount(page);
  await page.keyboard.press('KeyA');
  await titleShown(page, beforeAgain);
  if (await phase(page) !== 'running') throw new Error('a key after the end did not start the show again');
  await page.close();
}

// Drops each of `folders` on the middle of the page as a person would, one right after the other.
// The browser drops only on a page that has answered the drag over it (a page just loaded may
// not), so the drops come again until the page has them all. A drag's events reach the page in
// their order; the next drag may start once the browser has taken the last drop, and then its
// events are sent at once.
async function drop(page, ...folders) {
  const session = await page.createCDPSession();
  const dropsSeen = () => page.evaluate(() => window.dropTimes.length);
  const send = (type, folder) => session.send('Input.dispatchDragEvent',
    { type, x: 320, y: 200, data: { items: [], files: [folder], dragOperationsMask: 1 } });
  await waitFor(`the page did not take ${folders.length} drops`, async () => {
    const before = await dropsSeen();
    for (const folder of folders) await Promise.all(['dragEnter', 'dragOver', 'drop'].map((type) => send(type, folder)));
    for (let polls = 0; polls < 50; polls++) {
      if (await dropsSeen() >= before + folders.length) return true;
    }
    return false;
  });
  await session.detach();
  await page.bringToFront();  // a drag may leave the page hidden in the headless browser
}

// A copy of the test's show whose title is the picture `file` of the data folder.
async function showWithTitle(folder, name, file) {
  await cp(dataFolder, path.join(folder, name), { recursive: true });
  await cp(path.join(dataFolder, file), path.join(folder, name, process.env.picture_file_0));
  return path.join(folder, name);
}

// A folder whose title is the test's menu picture, dropped on the page before the first click;
// during the show, two folders dropped back to back: the show starts again on the second.
async function checkDroppedFolder(browser, url) {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'picshow-drop-'));
  try {
    const page = await openPage(browser, url);
    await drop(page, await showWithTitle(folder, 'menu-first', process.env.menu_file));
    await waitFor('the dropped folder was not taken', () => page.evaluate(() => window.picshow.messages.some((line) => /dropped/.test(line))));
    const [line, canvas] = [await box(page, '#recent li'), await box(page, '#stage')];
    if (!line || overlap(line, canvas)) throw new Error(`the message is not shown beside the picture: ${JSON.stringify([line, canvas])}`);
    await page.mouse.click(320, 200);
    await waitFor('the dropped title did not show',
      async () => (await frameLog(page)).some((colour) => near(colour, menu)));
    if ((await frameLog(page)).some((colour) => near(colour, title))) throw new Error('the served title showed, not the dropped one');

    const [other, last] = [await showWithTitle(folder, 'fourth-first', process.env.picture_file_3),
      await showWithTitle(folder, 'fifth-first', process.env.picture_file_4)];
    // Again until the page has the two drops within `closeMs` (on a busy machine the browser's
    // processes may be kept waiting between them).
    const closeMs = 20;
    let apart = null, beforeDrop = 0;
    await waitFor(`two folders were never dropped within ${closeMs} ms (last: ${apart} ms apart)`, async () => {
      beforeDrop = await frameCount(page);
      await drop(page, other, last);
      apart = await page.evaluate(() => Math.round(window.dropTimes.at(-1) - window.dropTimes.at(-2)));
      console.log(`two folders dropped ${apart} ms apart`);
      return apart < closeMs;
    });
    await waitFor('the fifth picture did not show after the drops',
      async () => (await frameLog(page)).slice(beforeDrop).some((colour) => near(colour, fifth)));
    // The show going on would pass the second and the fourth picture before the fifth.
    const restart = (await frameLog(page)).slice(beforeDrop);
    const beforeFifth = restart.slice(0, restart.findIndex((colour) => near(colour, fifth)));
    if (beforeFifth.some((colour) => near(colour, second) || near(colour, third))) {
      throw new Error(`folders dropped ${apart} ms apart during the show did not start it again on the second`);
    }
    if (!beforeFifth.some((colour) => level(colour) < 24)) throw new Error('the show on the dropped folder did not start from black');
    if (await phase(page) !== 'running') throw new Error(`after two drops ${apart} ms apart the page is ${await phase(page)}`);
    await page.close();
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

// Space pressed while the show loads is forgotten (it would open the menu at once). Then drops
// made here as the page's own drop events, so that two come in one moment (the browser's come
// tens of milliseconds apart at best): the show starts again on the second without an uncaught
// error, and a picture of it over the show's limit keeps its place as black, told once as too
// large (not also as missing).
async function checkDropsAtOnce(browser, url) {
  const page = await openPage(browser, url);
  await page.evaluate(() => {
    const press = (code) => ['keydown', 'keyup'].forEach((type) => dispatchEvent(new KeyboardEvent(type, { code })));
    press('Space');  // starts the show
    if (window.picshow.phase !== 'loading') throw new Error(`the show is ${window.picshow.phase} as it starts`);
    press('Space');
  });
  await titleShown(page);
  await waitFor('the second picture did not follow the title after Space pressed while loading',
    async () => (await frameLog(page)).some((colour) => near(colour, second)));
  if ((await frameLog(page)).some((colour) => near(colour, menu))) throw new Error('Space pressed while loading opened the menu');

  const files = {};
  for (const name of await readdir(dataFolder)) files[name] = (await readFile(path.join(dataFolder, name))).toString('base64');
  const largest = 100_000_000;  // a picture's limit on the desktop and the page alike
  const beforeDrops = await frameCount(page);
  await page.evaluate((files, titleName, largest, [fourthFile, fifthFile, hugeFile]) => {
    const file = (name, base64) => new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name);
    const drop = (titleFrom, huge) => {
      const transfer = new DataTransfer();
      for (const [name, base64] of Object.entries(files)) {
        if (name === huge) transfer.items.add(new File([new Uint8Array(largest + 1)], name));
        else transfer.items.add(file(name, files[name === titleName ? titleFrom : name]));
      }
      dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    };
    drop(fourthFile, null);
    drop(fifthFile, hugeFile);
  }, files, process.env.picture_file_0, largest, [process.env.picture_file_3, process.env.picture_file_4, process.env.picture_file_1]);
  await waitFor('the fifth picture did not show after two drops at once',
    async () => (await frameLog(page)).slice(beforeDrops).some((colour) => near(colour, fifth)));
  const restart = (await frameLog(page)).slice(beforeDrops);
  if (restart.slice(0, restart.findIndex((colour) => near(colour, fifth))).some((colour) => near(colour, third))) {
    throw new Error('two drops at once started the show on the first');
  }
  if (await phase(page) !== 'running') throw new Error(`after two drops at once the page is ${await phase(page)}`);
  // Past the turn of the picture over the limit (black), to the next: the show has read it by then.
  await waitFor('the show did not go on past the picture over the limit', async () => {
    const log = (await frameLog(page)).slice(beforeDrops);
    const sinceTitle = log.slice(log.findIndex((colour) => near(colour, fifth)));
    const dark = sinceTitle.findIndex((colour) => level(colour) < 8);
    return dark > 0 && sinceTitle.slice(dark).some((colour) => level(colour) >= 24 && !near(colour, fifth));
  });
  const told = (await page.evaluate(() => window.picshow.messages)).filter((line) => line.includes(process.env.picture_file_1));
  if (told.length !== 1 || !/too large/.test(told[0])) throw new Error(`the picture over the limit was told as ${JSON.stringify(told)}`);
  await page.close();
}

// A PNG of `width` x `height` pixels of one 0xRRGGBB colour.
function flatPng(width, height, colour) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; k++) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
  });
  const crc = (bytes) => ~bytes.reduce((c, byte) => crcTable[(c ^ byte) & 255] ^ (c >>> 8), ~0) >>> 0;
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const framed = Buffer.alloc(body.length + 8);
    framed.writeUInt32BE(data.length, 0);
    body.copy(framed, 4);
    framed.writeUInt32BE(crc(body), body.length + 4);
    return framed;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8-bit RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array(width).fill(channels(colour)).flat())]);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(Array(height).fill(row)))), chunk('IEND', Buffer.alloc(0))]);
}

// A folder of 40 PNG photos and a module of fewer orders, dropped: the show is made at the
// canvas's place in device pixels; its made menu reaches entry 40 with PageDown and Right, and
// Enter opens it.
async function checkOwnFolder(browser, url) {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'picshow-own-'));
  try {
    const photos = path.join(folder, 'holiday');
    await cp(dataFolder, photos, { recursive: true, filter: (from) => from === dataFolder });
    const [common, last] = [0x808080, 0xC03060];
    // The first photo larger than the frame, which scales it down to fit.
    const size = (i) => (i === 1 ? [1600, 1200] : [64, 48]);
    for (let i = 1; i <= 40; i++) await writeFile(path.join(photos, `${i}.png`), flatPng(...size(i), i === 40 ? last : common));
    const module = (await readdir(dataFolder)).find((name) => !/\.(jpg|png)$/.test(name));
    await cp(path.join(dataFolder, module), path.join(photos, 'tune.mo3'));

    // A screen of 1.5 device pixels to the CSS pixel: the show is made at the canvas's place in
    // device pixels, where the first (4:3) photo fills the height, framed in black at the sides.
    const page = await openPage(browser, url, { width: 640, height: 480, deviceScaleFactor: 1.5 });
    const place = await page.$eval('#stage', (stage) => [stage.clientWidth, stage.clientHeight].map((side) => Math.round(side * devicePixelRatio)));
    await drop(page, photos);
    await page.mouse.click(320, 200);
    await waitFor('the first dropped photo did not show', async () => (await frameLog(page)).some((colour) => near(colour, common)));
    const [width, height] = await page.$eval('#screen', (canvas) => [canvas.width, canvas.height]);
    if (width !== place[0] || height !== place[1]) throw new Error(`the own show is made at ${width}x${height}, not at its place's ${place.join('x')} device pixels`);
    await waitFor(`a photo does not fill the ${width}x${height} frame's height, framed in black`, async () => {
      const [top, bottom, side] = await canvasColours(page, [[width >> 1, 0], [width >> 1, height - 1], [0, height >> 1]]);
      return near(top, common) && near(bottom, common) && side === 0;
    });
    await page.keyboard.press('Space');
    await waitFor('Space did not open the made menu', async () => near((await frameLog(page)).at(-1), madeMenu, 4));
    for (const key of ['PageDown', 'ArrowRight']) {
      await page.keyboard.press(key);
      await displayFrames(page, 5);
    }
    const beforeEnter = await frameCount(page);
    await page.keyboard.press('Enter');
    await waitFor('PageDown, Right and Enter did not open photo 40',
      async () => (await frameLog(page)).slice(beforeEnter).some((colour) => near(colour, last)));
    await page.close();
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

// A phone without WebAssembly's SIMD: the page runs the build without it; the show's keys are
// buttons below the picture; photos and a module opened with the page's button make a show of
// their own, whose menu the buttons and taps on its entries steer.
async function checkPhone(browser, url) {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'picshow-phone-'));
  try {
    // Photos in natural name order: 1, 2, 10.
    const photos = [['1 beach.jpg', 'picture_file_1'], ['2 hill.jpg', 'picture_file_3'], ['10 town.jpg', 'picture_file_4']];
    for (const [name, file] of photos) await cp(path.join(dataFolder, process.env[file]), path.join(folder, name));
    const module = (await readdir(dataFolder)).find((name) => !/\.(jpg|png)$/.test(name));
    await cp(path.join(dataFolder, module), path.join(folder, 'tune.mo3'));

    const phone = { width: 390, height: 844, isMobile: true, hasTouch: true };
    const page = await openPage(browser, url, phone, () => {
      const validate = WebAssembly.validate;
      WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(253) && validate(bytes);  // no SIMD opcodes
    });
    if (await page.evaluate(() => window.picshow.build) !== 'picshow') throw new Error('without SIMD the page did not take the plain build');
    const [keys, stage] = [await box(page, '#keys'), await box(page, '#stage')];
    if (!keys || overlap(keys, stage)) throw new Error(`the show's keys are not shown beside the picture: ${JSON.stringify([keys, stage])}`);

    const [chooser] = await Promise.all([page.waitForFileChooser(), page.tap('label[title^="Open photos"]')]);
    await chooser.accept([...photos.map(([name]) => path.join(folder, name)), path.join(folder, 'tune.mo3')]);
    await waitFor('the first photo did not follow the made title page', async () => (await frameLog(page)).some((colour) => near(colour, second)));
    if ((await frameLog(page)).some((colour) => near(colour, title))) throw new Error('the served show played, not the chosen photos');

    const tap = (code) => page.tap(`#keys button[data-code="${code}"]`);
    const tapCanvas = async (point) => {
      const at = await pageAt(page, point);
      await page.touchscreen.tap(at.x, at.y);
    };
    // The made menu at its full level, where nothing moves but the marker.
    const menuSteady = async () => (await frameLog(page)).at(-1) === madeMenu;
    await tap('Space');
    await waitFor('the Menu button did not open the made menu', menuSteady);
    await keepCanvas(page);
    await tap('ArrowDown');
    // The marker left entry 1 for entry 2: the two places where the menu changed.
    const moved = await waitFor('Down did not move the marker', async () => {
      const changes = await changesSinceKept(page);
      return changes.rows.length === 2 && changes;
    });
    const [entry1, entry2] = moved.rows, markerColumn = moved.column, step = entry2 - entry1;
    const beforeOpen = await frameCount(page);
    await tap('Enter');
    await waitFor('Down and Open did not open the second photo',
      async () => (await frameLog(page)).slice(beforeOpen).some((colour) => near(colour, third)));

    // A tap on the photo leads back to the menu; a tap on the third entry's caption opens it.
    await tapCanvas(await page.$eval('#screen', (canvas) => [canvas.width >> 1, canvas.height >> 1]));
    await waitFor('a tap on the photo did not lead back to the menu', menuSteady);
    const beforeTap = await frameCount(page);
    await tapCanvas([markerColumn + 2 * step, entry2 + step]);
    await waitFor('a tap on the third entry did not open the third photo',
      async () => (await frameLog(page)).slice(beforeTap).some((colour) => near(colour, fifth)));
    await tap('Escape');
    await waitFor('the End button did not end the show', async () => await phase(page) === 'ended');
    await page.tap('#stage');
    await waitFor('a tap after the end did not start the show again', async () => await phase(page) !== 'ended');
    await page.close();
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

const server = await serve(pageFolder);
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args: ['--no-sandbox'] });
// Each check has the browser's one page: a page behind another is hidden, and the show pauses.
for (const blank of await browser.pages()) await blank.close();
let failure = null;
try {
  await checkShow(browser, url);
  await checkDroppedFolder(browser, url);
  await checkDropsAtOnce(browser, url);
  await checkOwnFolder(browser, url);
  await checkPhone(browser, url);
  if (pageErrors.length) throw new Error(`uncaught errors in the page: ${pageErrors.join('; ')}`);
} catch (error) {
  failure = error;
  const state = await lastPage?.evaluate(() => ({ phase: window.picshow.phase, hidden: document.hidden, messages: window.picshow.messages })).catch(() => null);
  if (state) console.log(`the page was ${state.phase}${state.hidden ? ' and hidden' : ''}, its messages: ${JSON.stringify(state.messages)}`);
  const frames = await lastPage?.evaluate(() => window.frameLog).catch(() => null);
  if (frames) console.log(`${frames.length} frames drawn, the last: ${frames.slice(-8).map(hex).join(' ')}`);
} finally {
  await browser.close();
  server.close();
}
if (failure) {
  console.log(`FAIL: ${failure.message}`);
  process.exit(1);
}
console.log('picshow in a web page: all checks passed');
