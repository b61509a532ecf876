// The browser build as a player on a phone meets it, with a real HQ server:
// Debian's Chromium with a phone's viewport and touch (390x844, mobile), the
// page served from build/web on a free loopback port by web/serve.py, and
// hq-server on another, started here with the page's origin as its only CORS
// origin. A tap starts the level, a held finger digs, the finger lets go, the
// level runs to the game-over panel and its claim button is tapped where the
// page shows it. Checked: the pictures (drawn, moving), the level line on the
// console (the headless run's format), the progress in the server's store,
// the money and level kept across a reload, and the session's recording:
// the build's id in it, played back in the page without the network to the
// same level line, and refused by a desktop build with one line naming both.
//
// Environment: HQ_SERVER (hq-server, required); DH_NODE_MODULES
// (playwright-core's node_modules: the dashboard's build installs it from its
// committed lock file; default web/node_modules); DH_WEB_OUT (default
// build/web); DH_SHOTS (screenshots, default build/web-test); DH_DEEPHAUL (a
// desktop build, optional). Exits 77 (skipped) when Chromium cannot start
// here, 1 when a check failed.
import { spawn, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.resolve(process.env.DH_WEB_OUT || path.join(root, 'build/web'));
const shots = path.resolve(process.env.DH_SHOTS || path.join(root, 'build/web-test'));
fs.mkdirSync(shots, { recursive: true });
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'deephaul-web-'));

let passed = 0;
const failures = [];
function check(ok, what, detail = '') {
  if (ok) passed++;
  else failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
}

let chromium;
try {
  const require = createRequire(path.join(path.resolve(process.env.DH_NODE_MODULES || path.join(root, 'web/node_modules')), 'x.js'));
  chromium = require('playwright-core').chromium;
} catch (e) {
  console.log('FAIL: playwright-core is not installed (the dashboard\'s build runs npm ci): ' + e.message);
  process.exit(1);
}
if (!process.env.HQ_SERVER) {
  console.log('FAIL: HQ_SERVER names no hq-server');
  process.exit(1);
}
for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
  if (!fs.existsSync(path.join(out, f))) {
    console.log(`FAIL: ${out}/${f} is missing (bash scripts/web --build-only builds it)`);
    process.exit(1);
  }
}

const children = [];
process.on('exit', () => {
  for (const c of children) if (c.exitCode === null) c.kill('SIGTERM');
  fs.rmSync(work, { recursive: true, force: true });
});

// A child whose first line on `stream` matching `pattern` says it is ready.
function startChild(cmd, args, stream, pattern, env = process.env) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
    children.push(child);
    let text = '';
    child[stream].on('data', (d) => {
      text += d;
      const m = pattern.exec(text);
      if (m) resolve(m);
    });
    child.on('exit', (code) => reject(new Error(`${cmd} exited with ${code}: ${text}`)));
    setTimeout(() => reject(new Error(`${cmd} did not start: ${text}`)), 20000);
  });
}

const [, origin] = await startChild('python3', [path.join(root, 'web/serve.py'), '--bind', '127.0.0.1', '--port', '0',
                                                '--directory', out], 'stdout', /serving (http:\/\/[\d.]+:\d+)\//);
const store = path.join(work, 'hq.sqlite');
const [, hqPort] = await startChild(process.env.HQ_SERVER,
  ['serve', '--store', store, '--port', '0', '--no-access-log', '--dev-game',
   '--dev-settings', path.join(root, 'assets/settings.json'), '--cors-origins', origin],
  'stderr', /listening on [\d.]+:(\d+)/);
const hq = `http://127.0.0.1:${hqPort}/hq`;

// The server's store, read as it is on disk.
function storeQuery(sql) {
  const r = spawnSync('python3', ['-c', 'import sqlite3,sys,json\n' +
    'c=sqlite3.connect("file:"+sys.argv[1]+"?mode=ro",uri=True)\n' +
    'print(json.dumps(c.execute(sys.argv[2]).fetchall()))', store, sql], { encoding: 'utf8' });
  return r.status === 0 ? JSON.parse(r.stdout) : [];
}

let browser;
try {
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync',
           ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
} catch (e) {
  console.log('SKIP: chromium cannot start here: ' + e.message.split('\n')[0]);
  process.exit(SKIP);
}

// Colour statistics of a screenshot (and the share of it that differs from
// `previous`), decoded by the browser itself.
async function pictureStats(page, png, previous) {
  return page.evaluate(async ({ data, before }) => {
    const load = async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      return img;
    };
    const img = await load(data);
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
      g.drawImage(await load(before), 0, 0);
      const old = g.getImageData(0, 0, c.width, c.height).data;
      let diff = 0;
      for (let i = 0; i < px.length; i += 4) {
        if (Math.abs(px[i] - old[i]) + Math.abs(px[i + 1] - old[i + 1]) + Math.abs(px[i + 2] - old[i + 2]) > 24) diff++;
      }
      changed = diff / n;
    }
    return { colours: colours.size, stddev: Math.sqrt(sum2 / n - (sum / n) ** 2), changed };
  }, { data: png.toString('base64'), before: previous ? previous.toString('base64') : null });
}
const drawn = (s) => s.colours > 64 && s.stddev > 10;
const describe = (s) => `${s.colours} colours, stddev ${s.stddev.toFixed(1)}` +
  (s.changed === null ? '' : `, ${(s.changed * 100).toFixed(1)}% changed`);

const LINE = /^level (\d+) (\S+) (won|lost) items=(\d+) cart=(\d+) reward=(\d+) money=(\d+)$/;
// A page that records what it prints, asks for and throws.
async function openPage(context) {
  const page = await context.newPage();
  const seen = { lines: [], foreign: [], hqRequests: [], errors: [], console: [] };
  page.on('console', (m) => {
    const t = m.text();
    seen.console.push(t);
    if (/^level \d+ /.test(t)) seen.lines.push(t);
  });
  page.on('pageerror', (e) => seen.errors.push(e.message));
  page.on('request', (r) => {
    if (r.url().startsWith(hq)) seen.hqRequests.push(r.url());
    else if (!r.url().startsWith(`${origin}/`) && !r.url().startsWith('data:')) seen.foreign.push(r.url());
  });
  return { page, seen };
}
const frames = (page) => page.evaluate(() => (typeof Module === 'object' && Module.dhFrames) || 0);
const call = (page, fn, arg) => page.evaluate(({ fn, arg }) =>
  Module.ccall(fn, 'string', arg === undefined ? [] : ['string'], arg === undefined ? [] : [arg]), { fn, arg });
async function until(what, timeoutMs, poll) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const v = await poll();
    if (v || Date.now() > deadline) return v;
    await new Promise((r) => setTimeout(r, 250));
  }
}

const figures = {};
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
                                             isMobile: true, hasTouch: true });
  const { page, seen } = await openPage(context);
  const t0 = Date.now();
  await page.goto(`${origin}/?seed=7&hq=${encodeURIComponent(hq)}`);
  await page.waitForFunction(() => typeof Module === 'object' && Module.dhFrames >= 30, null, { timeout: 60000 });
  figures.firstFrameMs = Math.round(await page.evaluate(() => Module.dhFirstFrameMs));
  await page.waitForTimeout(1500);  // the title's fade-in
  const title = await page.screenshot({ path: path.join(shots, '1-title.png') });
  const titleStats = await pictureStats(page, title);
  check(drawn(titleStats), 'the page draws the title screen', describe(titleStats));

  // A tap starts the level; a finger held down digs while the cart runs; it lets go.
  await page.touchscreen.tap(195, 600);
  await page.waitForTimeout(500);
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await touch('touchStart', [{ x: 195, y: 600 }]);
  await page.waitForTimeout(700);
  const holding = await page.screenshot({ path: path.join(shots, '2-holding.png') });
  const before = await frames(page);
  const tHold = Date.now();
  await page.waitForTimeout(1500);
  figures.fpsMidLevel = +(((await frames(page)) - before) / ((Date.now() - tHold) / 1000)).toFixed(1);
  const later = await page.screenshot({ path: path.join(shots, '3-digging.png') });
  await touch('touchEnd', []);
  const started = await pictureStats(page, holding, title);
  const moved = await pictureStats(page, later, holding);
  check(drawn(started) && started.changed > 0.02, 'a tap starts the level', describe(started));
  check(drawn(moved) && moved.changed > 0.02, 'the picture moves while the finger is held', describe(moved));

  // The level runs to its end; the game-over panel's claim button is tapped
  // where a finger would reach it.
  const claimAt = await until('claim', 180000, async () => call(page, 'dh_tap_point', 'ClaimButton'));
  check(!!claimAt, 'the level runs to the game-over panel', claimAt ? `claim button at ${claimAt}` : 'no claim button in 180 s');
  const panel = await page.screenshot({ path: path.join(shots, '4-game-over.png') });
  const panelStats = await pictureStats(page, panel, later);
  check(drawn(panelStats) && panelStats.changed > 0.02, 'the game-over panel is drawn', describe(panelStats));
  // A button still coming in may let a tap go by, as a player finds: tap
  // again while it is there and no line has come.
  for (let tries = 0; claimAt && tries < 4 && !seen.lines.length; ++tries) {
    const at = tries === 0 ? claimAt : await call(page, 'dh_tap_point', 'ClaimButton');
    if (at) {
      const [x, y] = at.split(' ').map(Number);
      await page.touchscreen.tap(x, y);
    }
    await until('line', 5000, async () => seen.lines.length > 0);
  }
  const line = LINE.exec(seen.lines[0] || '');
  check(!!line, 'the claim writes the level line in the headless format', seen.lines[0] || 'no level line');
  figures.levelSeconds = Math.round((Date.now() - t0) / 1000);
  await page.waitForTimeout(500);
  const progress = await call(page, 'dh_progress');
  check(!!line && progress.split(' ')[1] === line[7], "the line's money is the player's", `${progress} / ${seen.lines[0]}`);

  // The server got the player and the level's progress: the page read its
  // answers across origins (else there would be no player to report for).
  const rows = await until('progress', 30000, async () => {
    const r = storeQuery('SELECT step_name, status FROM progress');
    return r.length ? r : null;
  });
  const players = storeQuery('SELECT count(*) FROM players');
  check(players.length && players[0][0] >= 1, 'hq-server registered the page\'s player', JSON.stringify(players));
  check(!!rows, 'hq-server stored the level\'s progress', JSON.stringify(rows || []).slice(0, 200));
  check(seen.hqRequests.length > 0, "the HQ client's requests go through the browser", `${seen.hqRequests.length} requests`);

  figures.heapMB = await page.evaluate(() => HEAP8.length / 1048576);

  // The session so far, as the console's "Save replay of this session" keeps
  // it: a file in the persisted folder, written back to IndexedDB.
  const saved = await page.evaluate(() => {
    const syncs = Module.dhSyncs;
    const p = Module.ccall('dh_save_replay', 'string', [], []);
    return { path: p, syncs, bytes: p ? Array.from(FS.readFile(p)) : [] };
  });
  const bytes = Buffer.from(saved.bytes);
  check(/^\/persist\/replays\/session-\d+\.replay$/.test(saved.path), 'the recording is saved in the persisted folder',
        saved.path || 'no file');
  const writtenBack = await page.waitForFunction((n) => Module.dhSyncs > n, saved.syncs, { timeout: 10000 })
    .then(() => true, () => false);
  check(writtenBack, 'the saved recording is written back to IndexedDB');
  // The recorder goes on after a save: frames later the session's file is longer.
  await page.waitForTimeout(500);
  const longer = await page.evaluate(() => {
    const p = Module.ccall('dh_save_replay', 'string', [], []);
    return p ? FS.readFile(p).length : 0;
  });
  check(longer > bytes.length, 'the recording goes on after a save', `${bytes.length} then ${longer} bytes`);
  // "DHREPLAY1\n", then the build's id: its length (7 bits a byte, low first) and its text.
  let at = 10;
  let length = 0;
  for (let shift = 0; at < bytes.length; shift += 7) {
    const b = bytes[at++];
    length += (b & 0x7f) * 2 ** shift;
    if (b < 0x80) break;
  }
  const buildId = bytes.subarray(at, at + length).toString();
  figures.replayBytes = bytes.length;
  check(bytes.subarray(0, 9).toString() === 'DHREPLAY1', 'the page saves a recording of its session', `${bytes.length} bytes`);
  check(/^wasm .* [0-9a-f]{16}$/.test(buildId), "the recording carries the page's build id", buildId);

  // The player leaves (headless Chromium never hides a page itself): the
  // pause saves and the store is written back before the reload.
  const syncs = await page.evaluate(() => {
    const s = Module.dhSyncs;
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    return s;
  });
  await page.waitForFunction((s) => Module.dhSyncs > s, syncs, { timeout: 10000 }).catch(() => {});
  await page.reload();
  await page.waitForFunction(() => typeof Module === 'object' && Module.dhFrames >= 10, null, { timeout: 60000 });
  const kept = await call(page, 'dh_progress');
  check(kept === progress, 'the money and level are kept across a reload', `${progress} then ${kept}`);
  check(seen.foreign.length === 0, 'the page asks for nothing but its own files and HQ', seen.foreign.slice(0, 3).join(' '));
  check(seen.errors.length === 0, 'no script errors', seen.errors.slice(0, 3).join(' | '));
  await page.close();

  // The recording played back in a page: no network, no hands, the same line.
  const replayContext = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
                                                   isMobile: true, hasTouch: true });
  await replayContext.route(`${origin}/test-session.replay`, (r) => r.fulfill({ body: bytes, contentType: 'application/octet-stream' }));
  const replay = await openPage(replayContext);
  await replay.page.goto(`${origin}/?replay=/test-session.replay&hq=${encodeURIComponent(hq)}`);
  const ended = await replay.page.waitForFunction(() => typeof Module === 'object' && Module.dhReplayEnded === true,
                                                  null, { timeout: 240000, polling: 500 }).then(() => true, () => false);
  await replay.page.screenshot({ path: path.join(shots, '5-replayed.png') });
  check(ended, 'the recording plays back in the page to its end',
        replay.seen.console.filter((t) => /^replay/.test(t)).join(' / ') || 'not ended in 240 s');
  check(JSON.stringify(replay.seen.lines) === JSON.stringify(seen.lines.slice(0, replay.seen.lines.length)) &&
        replay.seen.lines.length === 1, 'the replay writes the same level line',
        `${replay.seen.lines.join(' / ') || 'none'} vs ${seen.lines[0]}`);
  check(replay.seen.hqRequests.length === 0 && replay.seen.foreign.length === 0, 'the replay asks no server',
        `${replay.seen.hqRequests.length} HQ requests`);
  check(replay.seen.errors.length === 0, 'no script errors in the replay', replay.seen.errors.slice(0, 3).join(' | '));
  await replayContext.close();

  // A desktop build refuses the page's recording, and the page a desktop's,
  // each naming both builds in one line.
  if (process.env.DH_DEEPHAUL) {
    const file = path.join(work, 'page.replay');
    fs.writeFileSync(file, bytes);
    const r = spawnSync(process.env.DH_DEEPHAUL, ['--replay', file, '--headless'], { encoding: 'utf8' });
    const said = r.stderr.trim();
    check(r.status === 2 && said.split('\n').length === 1 && said.includes(`'${buildId}'`) &&
          /this is build '(gcc|clang) [^']+ [0-9a-f]{16}'$/.test(said), 'a desktop build refuses the page\'s recording',
          said);

    const desktop = path.join(work, 'desktop.replay');
    const made = spawnSync(process.env.DH_DEEPHAUL, ['--headless', '--frames', '30', '--seed', '7', '--record', desktop,
                                                     '--prefs', path.join(work, 'desktop.sqlite')],
                           { encoding: 'utf8', env: { ...process.env, DH_SETTING_HQ_BASE_URL: 'http://127.0.0.1:1/hq' } });
    const refusing = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    await refusing.route(`${origin}/desktop.replay`, (q) => q.fulfill({ body: fs.readFileSync(desktop) }));
    const other = await openPage(refusing);
    await other.page.goto(`${origin}/?replay=/desktop.replay`);
    const refusal = await until('refusal', 30000, async () => other.seen.console.find((t) => /was recorded by build/.test(t)));
    check(made.status === 0 && !!refusal && /build '(gcc|clang) [^']+ [0-9a-f]{16}'; this is build 'wasm [^']+'$/.test(refusal) &&
          (await frames(other.page)) === 0, "the page refuses a desktop build's recording", refusal || made.stderr.trim());
    await refusing.close();
  }

  // The page's debug mode: the first error (HQ where nothing listens) saves
  // the session so far in the replays folder and hands it over as a
  // download, once.
  const erring = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
                                            acceptDownloads: true });
  const debug = await openPage(erring);
  const downloads = [];
  debug.page.on('download', (d) => downloads.push(d.suggestedFilename()));
  await debug.page.goto(`${origin}/?log&seed=7&hq=${encodeURIComponent('http://127.0.0.1:1/hq')}`);
  const SAVED = /^(?:\[info\] )?Replay of the run up to its first error saved: (\/persist\/replays\/session-\d+\.replay)$/;
  const savedLine = await until('error replay', 60000, async () => debug.seen.console.find((t) => SAVED.test(t.trim())));
  await until('download', 5000, async () => downloads.length > 0);
  await debug.page.waitForTimeout(1000);
  const errorFile = savedLine ? SAVED.exec(savedLine.trim())[1] : '';
  const errorBytes = errorFile ? await debug.page.evaluate((p) => FS.readFile(p).length, errorFile) : 0;
  check(!!savedLine && errorBytes > 10 && debug.seen.console.some((t) => /Initialization FAILED!/.test(t)),
        "the page's first error saves the session's replay", savedLine ? `${errorFile}, ${errorBytes} bytes` : 'no line in 60 s');
  check(downloads.length === 1 && errorFile.endsWith(`/${downloads[0]}`) &&
        debug.seen.console.filter((t) => SAVED.test(t.trim())).length === 1, 'the error replay is offered as a download, once',
        downloads.join(' ') || 'no download');
  await erring.close();
} finally {
  await browser.close();
}
console.log(JSON.stringify(figures));
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
