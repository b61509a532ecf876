// Opens the page in Debian's Chromium with a phone's viewport and writes a
// screenshot after a few seconds, with what the page reports.
//   node web/screenshot.mjs URL OUT.png [seconds] [device pixel ratio]
import { chromium } from 'playwright-core';

const [url, out, seconds = '5', scale = '1'] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
         ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: Number(scale),
                                           isMobile: true, hasTouch: true });
const page = await context.newPage();
page.on('console', (m) => console.log(`[console.${m.type()}] ${m.text()}`));
page.on('pageerror', (e) => console.log(`[pageerror] ${e.message}`));
await page.goto(url);
await page.waitForTimeout(Number(seconds) * 1000);
const read = () => page.evaluate(() => ({ firstFrameMs: Module.dhFirstFrameMs, frames: Module.dhFrames,
                                          updateMs: Module.dhUpdateMs, renderMs: Module.dhRenderMs,
                                          heapMB: HEAP8.length / 1048576 }));
const a = await read();
await page.waitForTimeout(2000);
const b = await read();
const n = b.frames - a.frames;
console.log(JSON.stringify({ firstFrameMs: Math.round(a.firstFrameMs), fps: n / 2,
                             updateMsPerFrame: +((b.updateMs - a.updateMs) / n).toFixed(2),
                             renderMsPerFrame: +((b.renderMs - a.renderMs) / n).toFixed(2), heapMB: b.heapMB }));
await page.screenshot({ path: out });
await browser.close();
