// A smoke test of the browser build, as a player on a phone would try it:
// Debian's Chromium with a phone's viewport and touch (390x844, mobile),
// the page served from build/web on a free loopback port by web/serve.py.
//
//   node web/smoke.mjs [--quick] [--shots DIR]
//
// It checks that the page draws (not blank) within its first seconds, that a
// tap starts the level and a held finger plays it (the picture moves), and
// that the page asks for nothing but its own files and the HQ address it was
// given (a loopback port where nothing listens: the game plays offline, its
// HQ client's requests going through the browser and failing), and that the
// session's replay is saved under /persist/replays/ and written back. Without
// --quick the bot then plays a level to its end (the level line on the
// console, in the headless run's format), the page is hidden and reloaded,
// and the next level's line shows the money and level were kept. Screenshots go to DIR (default
// build/web-smoke). Prints the measured figures and "N passed, N failed".
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const quick = args.includes('--quick');
const shots = args.includes('--shots') ? resolve(args[args.indexOf('--shots') + 1]) : join(root, 'build/web-smoke');
mkdirSync(shots, { recursive: true });

let passed = 0;
let failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
}

function startServer() {
  return new Promise((resolveServer, reject) => {
    const server = spawn('python3', [join(root, 'web/serve.py'), '--bind', '127.0.0.1', '--port', '0',
                                     '--directory', join(root, 'build/web')], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const m = /serving (http:\/\/\S+)/.exec(String(chunk));
      if (m) resolveServer({ server, origin: m[1].replace(/\/$/, '') });
    });
    setTimeout(() => reject(new Error('the server did not start')), 10000);
  });
}

// Colour statistics of a screenshot, decoded by the browser itself.
async function pictureStats(page, png, previous) {
  return page.evaluate(async ({ data, before }) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let sum = 0;
    let sum2 = 0;
    for (let i = 0; i < px.length; i += 4) {
      const v = px[i] * 0.299 + px[i + 1] * 0.587 + px[i + 2] * 0.114;
      sum += v;
      sum2 += v * v;
      if (colours.size < 5000) colours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    }
    const n = px.length / 4;
    let changed = null;
    if (before) {
      const old = new Image();
      old.src = `data:image/png;base64,${before}`;
      await old.decode();
      g.drawImage(old, 0, 0);
      const oldPx = g.getImageData(0, 0, c.width, c.height).data;
      let diff = 0;
      for (let i = 0; i < px.length; i += 4) {
        if (Math.abs(px[i] - oldPx[i]) + Math.abs(px[i + 1] - oldPx[i + 1]) + Math.abs(px[i + 2] - oldPx[i + 2]) > 24) diff++;
      }
      changed = diff / n;
    }
    return { colours: colours.size, stddev: Math.sqrt(sum2 / n - (sum / n) ** 2), changed };
  }, { data: png.toString('base64'), before: previous ? previous.toString('base64') : null });
}

// A loopback port where nothing listens, for the HQ address.
function unusedPort() {
  return new Promise((resolvePort) => {
    const probe = createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolvePort(port));
    });
  });
}

const { server, origin } = await startServer();
const hq = `http://127.0.0.1:${await unusedPort()}/hq`;
const query = `hq=${encodeURIComponent(hq)}`;
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync',
         ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
const figures = {};
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const foreign = [];
  const hqRequests = [];
  page.on('request', (r) => {
    if (r.url().startsWith(hq)) hqRequests.push(r.url());
    else if (!r.url().startsWith(`${origin}/`) && !r.url().startsWith('data:')) foreign.push(r.url());
  });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const lines = [];
  page.on('console', (m) => { if (/^level \d+ /.test(m.text())) lines.push(m.text()); });
  const frames = () => page.evaluate(() => (typeof Module === 'object' && Module.dhFrames) || 0);

  await page.goto(`${origin}/?${query}`);
  await page.waitForFunction(() => typeof Module === 'object' && Module.dhFrames >= 30, null, { timeout: 30000 });
  figures.firstFrameMs = Math.round(await page.evaluate(() => Module.dhFirstFrameMs));
  // The title screen once its fade-in is over.
  await page.waitForTimeout(1500);
  const title = await page.screenshot({ path: join(shots, '1-title.png') });
  const titleStats = await pictureStats(page, title);
  check(titleStats.colours > 64 && titleStats.stddev > 10, 'the page draws the game',
        `${titleStats.colours} colours, stddev ${titleStats.stddev.toFixed(1)}`);

  // A tap starts the level; a finger held down digs while the cart runs.
  await page.touchscreen.tap(195, 600);
  await page.waitForTimeout(500);
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await touch('touchStart', [{ x: 195, y: 600 }]);
  await page.waitForTimeout(1000);
  const holding = await page.screenshot({ path: join(shots, '2-holding.png') });
  const before = await frames();
  const t0 = Date.now();
  await page.waitForTimeout(2000);
  figures.fpsMidLevel = +(((await frames()) - before) / ((Date.now() - t0) / 1000)).toFixed(1);
  const later = await page.screenshot({ path: join(shots, '3-later.png') });
  await touch('touchEnd', []);
  const moved = await pictureStats(page, later, holding);
  const started = await pictureStats(page, holding, title);
  check(started.changed > 0.02, 'a tap starts the level', `${(started.changed * 100).toFixed(1)}% of the picture changed`);
  check(moved.changed > 0.02, 'the picture moves while the finger is held',
        `${(moved.changed * 100).toFixed(1)}% changed in 2 s`);
  figures.heapMB = await page.evaluate(() => HEAP8.length / 1048576);

  // The session so far, saved as the console's "Save replay of this session"
  // saves it: a recording file in the persisted folder, written back to
  // IndexedDB.
  const saved = await page.evaluate(() => {
    const syncs = Module.dhSyncs;
    const path = Module.ccall('dh_save_replay', 'string', [], []);
    if (!path) return { path };
    const bytes = FS.readFile(path);
    return { path, size: bytes.length, head: new TextDecoder().decode(bytes.subarray(0, 9)), syncs };
  });
  check(/^\/persist\/replays\/session-\d+\.replay$/.test(saved.path || '') && saved.head === 'DHREPLAY1' &&
        saved.size > 64, 'the page saves a replay of its session', `${saved.path || 'no file'}, ${saved.size} bytes`);
  figures.replayBytes = saved.size;
  const written = await page.waitForFunction((s) => Module.dhSyncs > s, saved.syncs, { timeout: 10000 })
    .then(() => true, () => false);
  check(written, 'the saved replay is written back to IndexedDB', written ? '' : 'no write-back in 10 s');
  // The recorder goes on after a save: half a second of frames later the
  // session's file is longer.
  await page.waitForTimeout(500);
  const later2 = await page.evaluate(() => {
    const path = Module.ccall('dh_save_replay', 'string', [], []);
    return path ? FS.readFile(path).length : 0;
  });
  check(later2 > saved.size, 'the recording goes on after a save', `${saved.size} then ${later2} bytes`);

  if (!quick) {
    // The bot plays a level to its end; the store keeps what it earned
    // across a reload (the next level's line goes on from it).
    await page.goto(`${origin}/?autoplay&seed=7&${query}`);
    const deadline = Date.now() + 120000;
    while (lines.length < 1 && Date.now() < deadline) await page.waitForTimeout(500);
    check(lines.length >= 1, 'the bot plays a level to its end', lines[0] || 'no level line in 120 s');
    const first = /^level (\d+) \S+ (won|lost) .* money=(\d+)/.exec(lines[0] || '');
    await page.screenshot({ path: join(shots, '4-level-ended.png') });
    // The player leaves the page (headless Chromium never hides one itself):
    // the game pauses, which saves, and the store is written back to
    // IndexedDB before the page goes.
    const syncs = await page.evaluate(() => {
      const before = Module.dhSyncs;
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      return before;
    });
    await page.waitForFunction((s) => Module.dhSyncs > s, syncs, { timeout: 10000 }).catch(() => {});
    await page.reload();
    const until = Date.now() + 120000;
    while (lines.length < 2 && Date.now() < until) await page.waitForTimeout(500);
    const second = /^level (\d+) \S+ (won|lost) .* money=(\d+)/.exec(lines[1] || '');
    check(first && second && Number(second[3]) >= Number(first[3]) &&
          Number(second[1]) >= Number(first[1]),
          'the money and level are kept across a reload', `${lines[0] || '-'} / ${lines[1] || '-'}`);
  }
  check(foreign.length === 0, 'the page asks for nothing but its own files and the HQ address',
        foreign.slice(0, 3).join(' '));
  check(hqRequests.length > 0, "the HQ client's requests go through the browser",
        `${hqRequests.length} requests, e.g. ${hqRequests[0] || '-'}`);
  check(errors.length === 0, 'no script errors', errors.slice(0, 3).join(' | '));
} finally {
  await browser.close();
  server.kill();
}
console.log(JSON.stringify(figures));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
