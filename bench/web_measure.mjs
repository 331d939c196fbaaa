// The web build's figures (make bench-web): the page's download size, how long it takes from
// the first click to the first picture, and the CPU that headless Chromium spends while the show
// runs at the display's pace: the page's main thread as the browser counts it, and all the
// browser's processes from /proc. The machine is
// measured as it is: a busy one gives high figures.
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
const clockTicks = 100;  // USER_HZ of /proc/PID/stat on Linux

const row = (what, value, unit) => console.log(`  ${what.padEnd(52)} ${value.toFixed(value < 10 ? 2 : 0).padStart(10)} ${unit}`);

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
  const code = files.filter((name) => !name.includes(`${path.sep}data${path.sep}`));
  console.log('download');
  for (const [what, names] of [['wasm', files.filter((n) => n.endsWith('.wasm'))], ['page and scripts', code.filter((n) => !n.endsWith('.wasm'))],
    ['show data', files.filter((n) => !code.includes(n))], ['all', files]]) {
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

async function running() {
  const server = await serve(folder);
  const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480 });
    await logFrames(page);
    const loadStart = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await waitFor('no start prompt', () => page.evaluate(() => window.picshow.phase === 'prompt'));
    const promptMs = Date.now() - loadStart;
    const clickStart = Date.now();
    await page.mouse.click(320, 240);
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
    const frames = (await frameLog(page)).length - framesBefore;
    console.log('the page in headless Chromium');
    row('page load to the start prompt (wasm compiled)', promptMs, 'ms');
    row('first click to the first frame (files loaded)', firstFrameMs, 'ms');
    row('frames a second while the show runs', frames / wall, 'fps');
    row('the page\'s main thread busy (the show and the page)', 100 * busy / wall, '% of the time');
    row('CPU of all the browser\'s processes', 100 * cpu / wall, '% of a core');
  } finally {
    await browser.close();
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
