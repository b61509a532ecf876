// The dashboard in a real browser: one seeded server, every page once, the token checks.
// Environment: HQ_SERVER, HQ_DASHBOARD_SEED, DH_NODE_MODULES (playwright-core), DH_SCREENSHOT_DIR.
// Exits 77 (skipped) when chromium cannot start here; any failed check exits 1.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const SKIP = 77;
const failures = [];
let passed = 0;
function check(ok, what) {
  if (ok) { passed++; } else { failures.push(what); console.error('FAIL: ' + what); }
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'hq-dashboard-'));
const token = 'browser-test-' + Math.random().toString(16).slice(2) + Math.random().toString(16).slice(2);
const tokenFile = path.join(work, 'token');
fs.writeFileSync(tokenFile, token + '\n', { mode: 0o600 });
const store = path.join(work, 'hq.sqlite');
const players = 4000;
// Ad formats are named by the players' clients: names that mean something to a plain object
// must come out as names.
// The seeder also makes each one a campaign's name, and a spreadsheet would run the last ones as
// formulas: the CSV export must not let it.
const formulas = ['=HYPERLINK("http://x","a,b")', '@SUM(A1)', '+1+2', '-3'];
const hostileFormats = ['valueOf', 'constructor', '__defineGetter__', '__proto__', 'hasOwnProperty', 'toString',
                        ...formulas];
const seeded = execFileSync(process.env.HQ_DASHBOARD_SEED, [store, String(players), '12', ...hostileFormats],
                            { encoding: 'utf8' });
console.log(seeded.trim());

let server;
function stop() { if (server && server.exitCode === null) server.kill('SIGTERM'); }
process.on('exit', () => { stop(); fs.rmSync(work, { recursive: true, force: true }); });

const port = await new Promise((resolve, reject) => {
  server = spawn(process.env.HQ_SERVER, ['serve', '--store', store, '--port', '0', '--no-access-log',
                                         '--dashboard-token-file', tokenFile], { stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  server.stderr.on('data', d => {
    err += d;
    const m = /listening on [\d.]+:(\d+)/.exec(err);
    if (m) resolve(Number(m[1]));
  });
  server.on('exit', code => reject(new Error('hq-server exited with ' + code + ': ' + err)));
});
check(true, 'server started');
const base = `http://127.0.0.1:${port}`;

// Raw requests, so a path is sent exactly as written (no normalising of "..").
function request(target, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: target, headers, method: 'GET' }, res => {
      let body = '';
      res.on('data', d => body += d);
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}
const bearer = { Authorization: 'Bearer ' + token };

// Token and bad input, without the browser.
for (const [what, headers] of [['no token', {}], ['wrong token', { Authorization: 'Bearer ' + token + 'x' }],
                               ['token as cookie', { Cookie: 'hq_dashboard=' + token }]]) {
  for (const target of ['/dashboard/api/games', '/dashboard/api/games/12/funnel', '/dashboard/', '/dashboard/games/12']) {
    const r = await request(target, headers);
    check(r.status === 401, `${what}: ${target} answers 401 (got ${r.status})`);
    check(!r.body.includes('Deep Haul') && !r.body.includes('"players"'), `${what}: ${target} shows no data`);
  }
}
const games = await request('/dashboard/api/games', bearer);
check(games.status === 200 && JSON.parse(games.body)[0].players === players, 'bearer token reads the games');
for (const [target, status] of [['/dashboard/api/games/x12/funnel', 400], ['/dashboard/api/games/77/funnel', 404],
                                ['/dashboard/api/games/12/sessions?from=2027-01-02&to=2027-01-01', 400],
                                ['/dashboard/api/games/12/sessions?from=1900-01-01', 400],
                                ['/dashboard/static/../../../../etc/passwd', 404],
                                ['/dashboard/static/%2e%2e/%2e%2e/etc/passwd', 404]]) {
  const r = await request(target, bearer);
  check(r.status === status, `${target} answers ${status} (got ${r.status})`);
  check(!r.body.includes('root:'), `${target} shows no file outside the static folder`);
}
const lib = await request('/dashboard/static/vendor/chart.umd.js');
check(lib.status === 200 && lib.headers['content-type'].startsWith('text/javascript') &&
      /max-age=\d+/.test(lib.headers['cache-control']) && lib.headers['x-content-type-options'] === 'nosniff',
      'the chart library is served with its type and cache headers');

// The browser.
let chromium;
try {
  const require = createRequire(path.resolve(process.env.DH_NODE_MODULES || '.', 'x.js'));
  chromium = require('playwright-core').chromium;
} catch (e) {
  console.log('SKIP: playwright-core is not installed (the build runs npm ci): ' + e.message);
  process.exit(SKIP);
}
const which = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
if (!which) {
  console.log('SKIP: no chromium on PATH (scripts/deps.sh installs it)');
  process.exit(SKIP);
}
let context;
try {
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: which, headless: true, viewport: { width: 1200, height: 900 },
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
} catch (e) {
  console.log('SKIP: chromium cannot start here: ' + e.message.split('\n')[0]);
  process.exit(SKIP);
}

const shots = process.env.DH_SCREENSHOT_DIR || path.join(work, 'shots');
fs.mkdirSync(shots, { recursive: true });
try {
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', e => errors.push(e.message));

  // A wrong token at the sign-in form: 401 and the form again.
  await page.goto(base + '/dashboard/login');
  await page.screenshot({ path: path.join(shots, 'sign-in.png') });
  await page.fill('#token', 'not-the-token-at-all');
  const [wrong] = await Promise.all([page.waitForNavigation(), page.click('button[type=submit]')]);
  check(wrong.status() === 401, 'a wrong token at the sign-in form answers 401 (got ' + wrong.status() + ')');
  check(await page.isVisible('#signin-error'), 'the form says the token is wrong');
  errors.length = 0;  // the 401 above is reported on the console, as it should be

  await page.fill('#token', token);
  await Promise.all([page.waitForURL(base + '/dashboard/'), page.click('button[type=submit]')]);
  const cookies = await context.cookies();
  const session = cookies.find(c => c.name === 'hq_dashboard');
  check(session && session.httpOnly && session.sameSite === 'Strict' && session.value !== token,
        'the sign-in sets an HTTP-only strict cookie that is not the token');

  await page.waitForSelector('#games tbody tr');
  check((await page.textContent('#games')).includes('Deep Haul'), 'the games page lists the game');
  await page.screenshot({ path: path.join(shots, 'games.png') });

  await Promise.all([page.waitForURL(base + '/dashboard/games/12'), page.click('#games a')]);
  await page.waitForFunction(() => (window.Chart && Chart.getChart('funnel-chart') && Chart.getChart('revenue-chart') &&
                                    document.getElementById('status').textContent === '') ||
                                   document.getElementById('status').textContent.includes('Could not load'))
    .catch(async e => { throw new Error(e.message + '; page errors: ' + errors.join(' | ') + '; status: ' +
                                        await page.textContent('#status')); });
  check(!(await page.textContent('#status')).includes('Could not load'),
        'the game page loads: ' + await page.textContent('#status'));
  const bars = await page.evaluate(() => {
    const chart = Chart.getChart('funnel-chart');
    const meta = chart.getDatasetMeta(0);
    const canvas = document.getElementById('funnel-chart');
    const ctx = canvas.getContext('2d');
    // Pixels of the bar colour (#457b9d) inside the first bar.
    const bar = meta.data[1];
    const px = ctx.getImageData(Math.round(bar.x * devicePixelRatio), Math.round((bar.y + bar.base) / 2 * devicePixelRatio), 1, 1).data;
    return { count: meta.data.length, height: bar.base - bar.y, px: Array.from(px) };
  });
  check(bars.count >= 10 && bars.height > 20, `the funnel chart has its bars (${bars.count}, ${bars.height} px high)`);
  check(Math.abs(bars.px[0] - 0x45) < 8 && Math.abs(bars.px[1] - 0x7b) < 8 && Math.abs(bars.px[2] - 0x9d) < 8,
        'the funnel bar is drawn in its colour: ' + bars.px);
  const labels = await page.evaluate(() => (Chart.getChart('revenue-chart')?.data.datasets ?? []).map(d => d.label));
  for (const f of hostileFormats) check(labels.includes(f), `the revenue chart shows the format "${f}"`);
  for (const table of ['funnel', 'installs', 'ab-tests', 'devices']) {
    check(await page.locator(`#${table} tbody tr`).count() > 0, `the ${table} table has rows`);
  }
  // The read-outs of the roll-ups: each chart drawn, the per-player figures as lines.
  const drawn = await page.evaluate(() => Object.fromEntries(
    ['dau-chart', 'per-player-chart', 'arpdau-chart', 'retention-chart', 'ab-chart', 'sessions-chart'].map(id => {
      const c = Chart.getChart(id);
      return [id, c ? { type: c.config.type, sets: c.data.datasets.map(d => [d.type || c.config.type, d.data.filter(v => v !== null).length]),
                        empty: !!document.getElementById(id).parentElement.querySelector('.empty') } : null];
    })));
  for (const [id, c] of Object.entries(drawn)) {
    // D30 of the seeded cohorts has not come yet (they are younger than 30 days): no points.
    const sets = c && id === 'retention-chart' ? c.sets.slice(0, 2) : c?.sets ?? [];
    check(c && !c.empty && sets.length > 0 && sets.every(([, n]) => n > 1), `the ${id} chart has its figures: ${JSON.stringify(c)}`);
  }
  for (const id of ['dau-chart', 'per-player-chart', 'retention-chart', 'sessions-chart']) {
    check(drawn[id] && drawn[id].sets.every(([type]) => type === 'line'), `the ${id} chart draws lines`);
  }
  const yTicks = await page.evaluate(() => Chart.getChart('dau-chart').scales.y.ticks.map(t => t.value));
  check(yTicks.length > 1 && yTicks.every(Number.isInteger), 'the active players axis counts whole players: ' + yTicks);
  const funnelRow = await page.evaluate(() => [...document.querySelectorAll('#funnel tbody tr')[1].cells].map(c => c.textContent));
  const funnelApi = JSON.parse((await request('/dashboard/api/games/12/funnel', bearer)).body);
  check(funnelRow[4] === String(funnelApi[1].wins) && funnelApi[1].wins > 0, 'the funnel table shows the wins: ' + funnelRow);
  check(/%$/.test(funnelRow[5]) && /%$/.test(funnelRow[6]), 'the funnel table shows win rate and drop-off: ' + funnelRow);
  for (const table of ['days', 'retention', 'campaigns', 'ab-groups']) {
    check(await page.locator(`#${table} tbody tr`).count() > 0, `the ${table} table has rows`);
  }
  check(await page.locator('#campaigns tbody td', { hasText: '__proto__' }).count() === 1 &&
        await page.locator('#campaigns tbody td', { hasText: 'HYPERLINK' }).count() === 1,
        'campaign names show as text');

  // CSV: the campaigns table downloads with the formulas defused and quoted as CSV wants.
  const [csvDownload] = await Promise.all([page.waitForEvent('download'), page.click('button.csv[data-table=campaigns]')]);
  check(csvDownload.suggestedFilename() === 'campaigns.csv', 'the CSV is named after its table');
  const csv = fs.readFileSync(await csvDownload.path(), 'utf8');
  const csvLines = csv.trim().split('\r\n');
  check(csvLines[0] === 'Source,Campaign,Installs', 'the CSV has the table\'s header: ' + csvLines[0]);
  check(csv.includes('named,"\'=HYPERLINK(""http://x"",""a,b"")",1') && csv.includes("named,'@SUM(A1),1") &&
        csv.includes("named,'+1+2,1") && csv.includes("named,'-3,1"), 'formulas are defused in the CSV: ' + csv);
  check(!/(^|,)[=+\-@]/m.test(csv), 'no CSV cell starts with a formula character');
  check(csvLines.length === await page.locator('#campaigns tbody tr').count() + 1, 'the CSV has every row of the table');
  await page.screenshot({ path: path.join(shots, 'game.png'), fullPage: true });
  await page.locator('section', { has: page.locator('#funnel') }).screenshot({ path: path.join(shots, 'game-funnel.png') });
  await page.locator('section', { has: page.locator('#ab-groups') }).screenshot({ path: path.join(shots, 'game-ab.png') });

  // The filters change the figures: one platform has fewer players than all of them; a version
  // nobody has leaves every read-out empty, and the charts say so.
  const dauOf = () => page.evaluate(() => Chart.getChart('dau-chart').data.datasets[0].data.reduce((a, b) => a + b, 0));
  const dauAll = await dauOf();
  const funnelAll = await page.textContent('#funnel tbody');
  await page.fill('#platform', '2');
  await page.click('#range button');
  await page.waitForFunction(total => Chart.getChart('dau-chart').data.datasets[0].data.reduce((a, b) => a + b, 0) !== total, dauAll);
  const dauTwo = await dauOf();
  check(dauTwo > 0 && dauTwo < dauAll, `one platform has fewer active players (${dauTwo} of ${dauAll})`);
  check(await page.textContent('#funnel tbody') !== funnelAll, 'the funnel follows the platform');
  await page.fill('#platform', '');
  await page.fill('#version', '9.9');
  await page.click('#range button');
  await page.waitForFunction(() => document.querySelectorAll('#dau-chart ~ .empty').length === 1);
  for (const id of ['dau-chart', 'per-player-chart', 'arpdau-chart', 'retention-chart', 'funnel-chart', 'ab-chart']) {
    check(await page.locator(`#${id} ~ .empty`).isVisible() &&
          (await page.textContent(`#${id} ~ .empty`)).includes('No data'), `the empty ${id} chart says there is no data`);
  }
  check((await page.textContent('#funnel tbody')).includes('No data'), 'the empty funnel table says there is no data');
  await page.screenshot({ path: path.join(shots, 'game-empty.png'), fullPage: false });
  await page.fill('#version', '');

  // A reversed range is refused with a message, and nothing is drawn from it.
  await page.fill('#from', '2026-12-20');
  await page.fill('#to', '2026-12-01');
  await page.click('#range button');
  await page.waitForFunction(() => document.getElementById('range-error').textContent !== '');
  check((await page.textContent('#range-error')).includes('reversed'), 'a reversed range is refused');
  errors.splice(0, errors.length, ...errors.filter(e => !e.includes('400')));
  check(errors.length === 0, 'no console errors on the pages: ' + errors.join(' | '));
} finally {
  await context.close();
}

console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
