// Opens the page in Debian's Chromium with a phone's viewport and writes a
// screenshot after a few seconds, with what the page reports.
//   node web/screenshot.mjs URL OUT.png [seconds]
import { chromium } from 'playwright-core';

const [url, out, seconds = '5'] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
         ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
                                           isMobile: true, hasTouch: true });
const page = await context.newPage();
page.on('console', (m) => console.log(`[console.${m.type()}] ${m.text()}`));
page.on('pageerror', (e) => console.log(`[pageerror] ${e.message}`));
await page.goto(url);
await page.waitForTimeout(Number(seconds) * 1000);
const stats = await page.evaluate(() => ({ firstFrameMs: Module.dhFirstFrameMs, frames: Module.dhFrames }));
await page.waitForTimeout(2000);
const later = await page.evaluate(() => Module.dhFrames);
console.log(JSON.stringify({ ...stats, fps: (later - stats.frames) / 2 }));
await page.screenshot({ path: out });
await browser.close();
