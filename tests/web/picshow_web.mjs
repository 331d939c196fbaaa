// The web build of picshow in headless Chromium, on the end-to-end test's data: the start
// prompt, the title fading in, the music running and moving the show on, the menu and its
// marker, a chosen picture through black, full screen and Escape, and a folder dropped on the
// page. Fades are
// judged from the page's frame log (?framelog: the centre colour of every frame drawn); still
// pictures and the marker from screenshots, pixel-exact where the desktop test is. Nothing is
// decided by a fixed sleep: every check waits for its condition up to a generous deadline.
// Usage: node picshow_web.mjs CHROMIUM PAGE_FOLDER DATA_FOLDER, with the kit's values in the
// environment.
import { cp, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [browserPath, pageFolder, dataFolder] = process.argv.slice(2);
const value = (name) => parseInt(process.env[name], 16);
const number = (name) => parseInt(process.env[name], 10);
const [title, second, third, fifth, menu, marker] = ['picture_0', 'picture_1', 'picture_3', 'picture_4', 'menu', 'marker'].map(value);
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

const frameLog = (page) => page.evaluate(() => window.picshow.frameLog.map(([, colour]) => colour));
const frameCount = async (page) => (await frameLog(page)).length;
const phase = (page) => page.evaluate(() => window.picshow.phase);

// The colours at [x, y] points of a screenshot of the page, decoded by the browser itself.
async function screenColours(page, points) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (png, points) => {
    const picture = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const drawing = canvas.getContext('2d');
    drawing.drawImage(picture, 0, 0);
    const pixels = drawing.getImageData(0, 0, picture.width, picture.height).data;
    return points.map(([x, y]) => {
      const at = 4 * (y * picture.width + x);
      return pixels[at] << 16 | pixels[at + 1] << 8 | pixels[at + 2];
    });
  }, png, points);
}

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
  const colours = await screenColours(page, [[320, 240], ...inside, ...outside]);
  return near(colours[0], menu) && colours.slice(1, 1 + inside.length).every((colour) => colour === marker) &&
    colours.slice(1 + inside.length).every((colour) => near(colour, menu));
}

// ---- the checks ----

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480 });
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(url);
  await waitFor('the page did not come up with its start prompt', async () => await phase(page) === 'prompt');
  return page;
}

async function checkShow(browser, url) {
  const page = await openPage(browser, url);
  const corners = await screenColours(page, [[10, 10], [630, 470]]);
  if (!corners.every((colour) => colour === 0)) throw new Error(`the prompt is not over black: ${corners.map(hex)}`);
  if (!await page.$eval('#prompt', (prompt) => !prompt.hidden && /click/i.test(prompt.textContent))) {
    throw new Error('no start prompt');
  }
  if (await frameCount(page)) throw new Error('the show ran before the first click');

  await page.mouse.click(320, 240);
  await waitFor(`the title did not show (frames: ${hex((await frameLog(page)).at(-1) ?? 0)})`,
    async () => (await frameLog(page)).some((colour) => near(colour, title)));
  const beforeTitle = (await frameLog(page)).filter((_, i, log) => !log.slice(0, i + 1).some((colour) => near(colour, title)));
  if (!beforeTitle.some((colour) => level(colour) >= 24 && level(colour) <= 200)) {
    throw new Error('the title was at full brightness without a fade-in');
  }

  const audio = () => page.evaluate(() => ({ state: window.picshow.audio.context?.state, consumed: window.picshow.audio.consumed }));
  const heard = await audio();
  if (heard.state !== 'running') throw new Error(`the audio context is ${heard.state}`);
  await waitFor('the audio output does not advance', async () => (await audio()).consumed > heard.consumed + 4410);

  await waitFor('the second picture did not follow the title with the music',
    async () => (await frameLog(page)).some((colour) => near(colour, second)));

  await page.keyboard.press('Space');
  await waitFor('Space did not open the menu with the marker on entry 2', () => menuWithMarkerAt(page, 2));
  await page.keyboard.press('ArrowDown');
  await waitFor('one press of Down did not move the marker from 2 to 3', () => menuWithMarkerAt(page, 3));
  const afterDown = await frameCount(page);
  await waitFor('the show stopped drawing', async () => await frameCount(page) > afterDown + 30);
  if (!await menuWithMarkerAt(page, 3)) throw new Error('one press of Down moved the marker more than one entry');

  const beforeEnter = await frameCount(page);
  await page.keyboard.press('Enter');
  await waitFor('Enter did not show the chosen picture',
    async () => (await frameLog(page)).slice(beforeEnter).some((colour) => near(colour, third)));
  const transition = (await frameLog(page)).slice(beforeEnter);
  const darkest = Math.min(...transition.slice(0, transition.findIndex((colour) => near(colour, third))).map(level));
  if (!(darkest < 24)) throw new Error(`the chosen picture came without a fade through black (darkest level ${darkest})`);

  const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
  await page.keyboard.press('KeyF');
  await waitFor('F did not switch to full screen', fullScreen);
  await page.keyboard.press('Escape');
  await waitFor('Escape did not end the show', async () => await phase(page) === 'ended');
  await waitFor('Escape did not leave full screen', async () => !await fullScreen());
  if (!await page.$eval('#prompt', (prompt) => !prompt.hidden && prompt.textContent === 'show ended')) {
    throw new Error('no "show ended" on the page');
  }
  await page.close();
}

// Drops `folder` on the middle of the page as a user would.
async function drop(session, folder) {
  const data = { items: [], files: [folder], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent', { type, x: 320, y: 240, data });
  }
}

// A folder whose title is the test's menu picture, dropped on the page before the first click;
// then one whose title is the fifth picture, dropped during the show.
async function checkDroppedFolder(browser, url) {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'picshow-drop-'));
  try {
    await cp(dataFolder, path.join(folder, 'mine'), { recursive: true });
    const titleFile = path.join(folder, 'mine', process.env.picture_file_0);
    await cp(path.join(dataFolder, process.env.menu_file), titleFile);
    const page = await openPage(browser, url);
    const session = await page.createCDPSession();
    await drop(session, path.join(folder, 'mine'));
    await waitFor('the dropped folder was not taken', () => page.evaluate(() => window.picshow.messages.some((line) => /dropped/.test(line))));
    await page.mouse.click(320, 240);
    await waitFor('the dropped title did not show',
      async () => (await frameLog(page)).some((colour) => near(colour, menu)));
    if ((await frameLog(page)).some((colour) => near(colour, title))) throw new Error('the served title showed, not the dropped one');

    // Dropped during the show: it starts again on the new files, from black.
    await cp(path.join(dataFolder, process.env.picture_file_4), titleFile);
    const beforeDrop = await frameCount(page);
    await drop(session, path.join(folder, 'mine'));
    await waitFor('the fifth picture did not show after the second drop',
      async () => (await frameLog(page)).slice(beforeDrop).some((colour) => near(colour, fifth)));
    // The show going on would pass the second and the fourth picture before the fifth.
    const restart = (await frameLog(page)).slice(beforeDrop);
    const beforeFifth = restart.slice(0, restart.findIndex((colour) => near(colour, fifth)));
    if (beforeFifth.some((colour) => near(colour, second) || near(colour, third))) {
      throw new Error('a folder dropped during the show did not start it again');
    }
    if (!beforeFifth.some((colour) => level(colour) < 24)) throw new Error('the show on the second dropped folder did not start from black');
    await page.close();
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

const server = await serve(pageFolder);
const url = `http://127.0.0.1:${server.address().port}/index.html?framelog`;
const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args: ['--no-sandbox'] });
let failure = null;
try {
  await checkShow(browser, url);
  await checkDroppedFolder(browser, url);
} catch (error) {
  failure = error;
} finally {
  await browser.close();
  server.close();
}
if (failure) {
  console.log(`FAIL: ${failure.message}`);
  process.exit(1);
}
console.log('picshow in a web page: all checks passed');
