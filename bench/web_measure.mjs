// The web build's figures (make bench-web), each beside its target where it has one: the page's
// download size; the build the browser runs (with WebAssembly's SIMD where it has it); how long
// the first click takes to the first picture once the page has loaded its show; the frames
// drawn, which only a change of the picture draws; and the CPU that headless Chromium spends
// while the show runs at the display's pace: the page's main thread as the browser counts it,
// and all the browser's processes from /proc. Medians of RUNS runs (5). The machine is measured
// as it is: a busy one gives high figures.
// Usage: node bench/web_measure.mjs [PAGE_FOLDER]   (default build/web)
import { readdir, readFile, stat } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { frameLog, logFrames } from '../tests/web/frame_log.mjs';
import { serve } from '../tests/web/serve.mjs';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');
const folder = path.resolve(process.argv[2] || 'build/web');
const browserPath = process.env.PICSHOW_CHROMIUM || '/usr/bin/chromium';
const measureMs = 10000;
const displayMs = 2000;
const runs = Number(process.env.RUNS || 5);
const clockTicks = 100;  // USER_HZ of /proc/PID/stat on Linux

// A figure, and where it has one its target (at most `target`) and whether it was met.
function row(what, value, unit, target) {
  const figure = `${value.toFixed(value < 10 ? 2 : 0).padStart(10)} ${unit.padEnd(14)}`;
  const verdict = target === undefined ? '' : `<= ${target} ${value <= target ? 'ok' : 'MISSED'}`;
  console.log(`  ${what.padEnd(52)} ${figure} ${verdict}`);
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

async function filesBelow(dir) {
  const entries = await readdir(dir, { withFileTypes: true });
  const nested = await Promise.all(entries.map((entry) => {
    const full = path.join(dir, entry.name);
    return entry.isDirectory() ? filesBelow(full) : [full];
  }));
  return nested.flat();
}

async function sizes() {
  const files = await filesBelow(folder);
  const bytes = async (names) => {
    let raw = 0, gzipped = 0;
    for (const name of names) {
      const content = await readFile(name);
      raw += content.length;
      gzipped += gzipSync(content).length;
    }
    return [raw, gzipped];
  };
  // A browser fetches one of the two builds.
  const plain = (name) => /(^|\/)picshow\.(js|wasm)$/.test(name);
  const visit = files.filter((name) => !plain(name));
  const data = files.filter((name) => name.includes(`${path.sep}data${path.sep}`));
  console.log('download');
  for (const [what, names] of [['wasm with SIMD', files.filter((n) => n.endsWith('picshow-simd.wasm'))],
    ['wasm without', files.filter((n) => n.endsWith('picshow.wasm'))],
    ['page and scripts (one build)', visit.filter((n) => !n.endsWith('.wasm') && !data.includes(n))],
    ['show data', data], ['a visit with SIMD: all it fetches', visit]]) {
    const [raw, gzipped] = await bytes(names);
    row(`${what} (gzipped ${(gzipped / 1024).toFixed(0)} KiB)`, raw / 1024, 'KiB');
  }
}

// CPU seconds of a process and its descendants.
async function treeCpuSeconds(root) {
  const children = new Map();
  const ticks = new Map();
  for (const pid of (await readdir('/proc')).filter((name) => /^\d+$/.test(name))) {
    try {
      const fields = (await readFile(`/proc/${pid}/stat`, 'utf8')).replace(/^.*\) /, '').split(' ');
      ticks.set(pid, Number(fields[11]) + Number(fields[12]));
      const parent = fields[1];
      children.set(parent, [...(children.get(parent) || []), pid]);
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  for (const pending = [String(root)]; pending.length;) {
    const pid = pending.pop();
    total += ticks.get(pid) || 0;
    pending.push(...(children.get(pid) || []));
  }
  return total / clockTicks;
}

async function waitFor(what, condition) {
  const deadline = Date.now() + 60000;
  while (!await condition()) {
    if (Date.now() > deadline) throw new Error(what);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// Display frames that the browser shows while `ms` pass, counted in the page.
const displayFrames = (page, ms) => page.evaluate((ms) => new Promise((resolve) => {
  let count = 0;
  const end = performance.now() + ms;
  const next = (now) => (now < end ? (++count, requestAnimationFrame(next)) : resolve(count));
  requestAnimationFrame(next);
}), ms);

// One run in a fresh browser: the figures of the page from its load to 10 s of the show.
async function run(server) {
  const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480 });
    await logFrames(page);
    const loadStart = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await waitFor('the show did not load', () => page.evaluate(() => window.picshow.ready));
    const readyMs = Date.now() - loadStart;
    const clickStart = Date.now();
    await page.mouse.click(320, 200);
    await waitFor('no first frame', async () => (await frameLog(page)).length > 0);
    const firstFrameMs = Date.now() - clickStart;
    await new Promise((resolve) => setTimeout(resolve, 3000));  // past the start and the first fade
    const process = browser.process();
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    const busySeconds = async () => (await session.send('Performance.getMetrics')).metrics.find((metric) => metric.name === 'TaskDuration').value;
    const busyBefore = await busySeconds();
    const framesBefore = (await frameLog(page)).length;
    const cpuBefore = await treeCpuSeconds(process.pid);
    const wallStart = Date.now();
    await new Promise((resolve) => setTimeout(resolve, measureMs));
    const cpu = (await treeCpuSeconds(process.pid)) - cpuBefore;
    const busy = (await busySeconds()) - busyBefore;
    const wall = (Date.now() - wallStart) / 1000;
    const drawn = (await frameLog(page)).length - framesBefore;
    // Counted afterwards: animation frames asked for by the count would keep the compositor busy.
    const shown = await displayFrames(page, displayMs) / (displayMs / 1000);
    return {
      build: await page.evaluate(() => window.picshow.build),
      readyMs, firstFrameMs, drawn: drawn / wall, shown, busy: 100 * busy / wall, cpu: 100 * cpu / wall,
    };
  } finally {
    await browser.close();
  }
}

async function running() {
  const server = await serve(folder);
  try {
    const results = [];
    for (let i = 0; i < runs; i++) results.push(await run(server));
    const figure = (name) => median(results.map((result) => result[name]));
    console.log(`the page in headless Chromium (median of ${runs})`);
    console.log(`  ${'the build the page runs (picshow-simd: with SIMD)'.padEnd(52)} ${results[0].build.padStart(12)}`);
    row('page load to the show loaded (wasm compiled)', figure('readyMs'), 'ms');
    row('first click to the first frame', figure('firstFrameMs'), 'ms', 250);
    row('display frames a second', figure('shown'), 'fps');
    row('frames drawn a second (only changed ones)', figure('drawn'), 'fps');
    row('the page\'s main thread busy (the show and the page)', figure('busy'), '% of the time');
    row('CPU of all the browser\'s processes', figure('cpu'), '% of a core', 8);
  } finally {
    server.close();
  }
}

try {
  await stat(path.join(folder, 'picshow.wasm'));
} catch {
  console.error(`no ${folder}/picshow.wasm: make web first`);
  process.exit(1);
}
console.log(`load average before: ${(await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ')}`);
await sizes();
await running();
