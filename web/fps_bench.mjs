// The page's frame rate mid-level in a phone's viewport (390x844, mobile,
// touch), in Debian's Chromium with its software GL: a tap starts the level, a
// held finger digs, and the game's own frame counter is read over a window of
// seconds. Several runs of each folder, taken in turns so that a machine
// other work is sharing weighs on each alike; the median of each is printed.
//
//   node web/fps_bench.mjs [--runs 5] [--seconds 5] [--dpr 1] DIR [DIR...]
//
// DIR is a built page's folder (build/web); naming a copy of an older build
// beside it compares the two. No HQ server: the page plays offline
// (?hq= points where nothing listens).
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(path.resolve(process.env.DH_NODE_MODULES || path.join(root, 'web/node_modules')), 'x.js'));
const { chromium } = require('playwright-core');

const args = process.argv.slice(2);
const opt = { runs: 5, seconds: 5, dpr: 1 };
const dirs = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i].startsWith('--')) opt[args[i].slice(2)] = Number(args[++i]);
  else dirs.push(path.resolve(args[i]));
}
if (!dirs.length) dirs.push(path.join(root, 'build/web'));

const servers = [];
async function serve(dir, port) {
  const child = spawn('python3', [path.join(root, 'web/serve.py'), '--bind', '127.0.0.1', '--port', String(port), '--directory', dir],
                      { stdio: 'ignore' });
  servers.push(child);
  for (let i = 0; i < 50; ++i) {
    try { await fetch(`http://127.0.0.1:${port}/index.html`); return `http://127.0.0.1:${port}`; } catch { await new Promise((r) => setTimeout(r, 100)); }
  }
  throw new Error(`no server for ${dir}`);
}
const basePort = 20000 + (process.pid % 20000);
const origins = [];
for (const [i, d] of dirs.entries()) origins.push(await serve(d, basePort + i));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
         ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
});

async function once(origin) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: opt.dpr,
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(`${origin}/?seed=7&hq=${encodeURIComponent('http://127.0.0.1:1/hq')}`);
  await page.waitForFunction(() => typeof Module === 'object' && Module.dhFrames >= 30, null, { timeout: 60000 });
  await page.waitForTimeout(1500);
  await page.touchscreen.tap(195, 600);
  await page.waitForTimeout(500);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 600 }] });
  await page.waitForTimeout(700);
  const read = () => page.evaluate(() => ({ t: performance.now(), frames: Module.dhFrames, updateMs: Module.dhUpdateMs,
                                            renderMs: Module.dhRenderMs, gl: Module.dhGlCalls || 0,
                                            draws: Module.dhDrawCalls || 0, canvas: `${Module.canvas.width}x${Module.canvas.height}` }));
  const a = await read();
  await page.waitForTimeout(opt.seconds * 1000);
  const b = await read();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await context.close();
  const n = b.frames - a.frames;
  return { fps: n / ((b.t - a.t) / 1000), update: (b.updateMs - a.updateMs) / n, render: (b.renderMs - a.renderMs) / n,
           gl: (b.gl - a.gl) / n, draws: (b.draws - a.draws) / n, canvas: b.canvas };
}

// What the browser gives a page that does next to nothing (a WebGL 2 canvas
// of the same size cleared each animation frame): the ceiling the machine
// allows at that moment.
async function ceiling() {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: opt.dpr,
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.setContent('<body style="margin:0"><canvas id="c" style="width:100vw;height:100vh;display:block"></canvas></body>');
  const fps = await page.evaluate(async (seconds) => {
    const c = document.getElementById('c');
    c.width = innerWidth * devicePixelRatio;
    c.height = innerHeight * devicePixelRatio;
    const gl = c.getContext('webgl2');
    let n = 0;
    let t0 = 0;
    return new Promise((resolve) => {
      const frame = (t) => {
        gl.clearColor((n % 60) / 60, 0.3, 0.5, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        if (!t0) t0 = t;
        else if (t - t0 >= seconds * 1000) return resolve(n / ((t - t0) / 1000));
        else ++n;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
  }, opt.seconds);
  await context.close();
  return fps;
}

const median = (xs) => { const s = [...xs].sort((x, y) => x - y); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const results = dirs.map(() => []);
const ceilings = [];
try {
  for (let r = 0; r < opt.runs; ++r) {
    ceilings.push(await ceiling());
    console.log(`run ${r + 1} an empty WebGL 2 page: ${ceilings.at(-1).toFixed(1)} fps`);
    for (const [i, origin] of origins.entries()) {
      const x = await once(origin);
      results[i].push(x);
      console.log(`run ${r + 1} ${path.relative(root, dirs[i])}: ${x.fps.toFixed(1)} fps, game ${x.update.toFixed(2)} ms + draw ${x.render.toFixed(2)} ms a frame, ` +
                  `${x.gl.toFixed(0)} GL calls (${x.draws.toFixed(0)} draws), canvas ${x.canvas}`);
    }
  }
  console.log(`an empty WebGL 2 page (dpr ${opt.dpr}): median ${median(ceilings).toFixed(1)} fps`);
  for (const [i, d] of dirs.entries()) {
    const rs = results[i];
    console.log(`${path.relative(root, d)} (dpr ${opt.dpr}): median ${median(rs.map((x) => x.fps)).toFixed(1)} fps ` +
                `[${rs.map((x) => x.fps.toFixed(1)).join(' ')}], game ${median(rs.map((x) => x.update)).toFixed(2)} ms, ` +
                `draw ${median(rs.map((x) => x.render)).toFixed(2)} ms a frame`);
  }
} finally {
  await browser.close();
  for (const s of servers) s.kill();
}
