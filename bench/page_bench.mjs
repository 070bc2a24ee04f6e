// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The page in headless Chromium, timed as a user meets it: how long the
// page's own thread goes without answering (a 10 ms heartbeat's longest gap,
// and the longest task Chromium's long-task observer reports) while
//  - the largest map (13,105 entries in one directory) is opened, scrolled,
//    filtered and sorted;
//  - 2 MiB of a DCL stream, picked as the map, is judged, listed on request,
//    scrolled, filtered and sorted;
//  - the generation-1 benchmark archive (3617 entries, 112 MiB unpacked) is
//    opened and saved as one ZIP.
// The target: no stall over 100 ms.
//   node bench/page_bench.mjs [build folder] [page.html]
// (after js's npm run build and web's npm ci; needs chromium; the page is
// built from web/ unless given; a page without search or sort skips those
// steps, so that an older page can be timed the same way)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from '../web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js';
import { implode } from '../js/src/index.js';
import { textLike } from '../js/test/helpers.mjs';

const build = resolve(process.argv[2] ?? 'build');
const work = mkdtempSync(join(tmpdir(), 'ploxen-page-bench-'));
const pagePath = process.argv[3] ? resolve(process.argv[3]) : join(work, 'ploxen.html');
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});

// A generation-1 archive of `n` stored 8-byte entries in one directory.
function largestArchive(n) {
  const volume = new Uint8Array(n * 18);
  const map = new Uint8Array(6 + 5 * n);
  map.set([0x82, 6, 0, 0xff, (6 + 5 * n) & 0xff, (6 + 5 * n) >> 8]);
  for (let i = 0; i < n; ++i) {
    const at = 18 * i;
    volume.set([0, (i + 1) & 0xff, (i + 1) >> 8, 8, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8], at);
    map.set([(i + 1) & 0xff, (i + 1) >> 8, (at / 2) & 0xff, (at / 2) >> 8, (at / 2) >> 16], 6 + 5 * i);
  }
  return { map, volume };
}

let page;

// Starts measuring; the returned function stops and gives the longest
// heartbeat gap and the longest task, in ms.
async function measure() {
  await page.evaluate(() => {
    const m = { last: performance.now(), gap: 0, task: 0 };
    m.timer = setInterval(() => {
      const now = performance.now();
      m.gap = Math.max(m.gap, now - m.last);
      m.last = now;
    }, 10);
    m.observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) m.task = Math.max(m.task, entry.duration);
    });
    m.observer.observe({ type: 'longtask' });
    globalThis.measured = m;
  });
  return () => page.evaluate(() => {
    const m = globalThis.measured;
    clearInterval(m.timer);
    m.observer.disconnect();
    return { gap: Math.max(m.gap, performance.now() - m.last), task: m.task };
  });
}

// Whether the page read and listed every entry: this page's state, or an older one's.
const listed = () => page.waitForFunction(() => {
  const { state } = globalThis.ploxenPage;
  if ('readCount' in state) {
    // A selection being opened (`pending`) leaves the archive before it shown until it has opened.
    return state.opened && state.rows && state.job === null && !state.pending && state.readCount === state.opened.entryCount;
  }
  return state.archive && state.reads.length === state.archive.entryCount
    && document.querySelector('#progress').classList.contains('hidden');
}, { timeout: 900000, polling: 100 });

const hasSearch = () => page.evaluate(() => Boolean(document.querySelector('#search')));

async function scrollFilterSort(query) {
  for (const at of [0.25, 0.5, 1]) {
    await page.evaluate((f) => {
      const wrap = document.querySelector('#table-wrap') ?? document.scrollingElement;
      wrap.scrollTop = wrap.scrollHeight * f;
    }, at);
    await new Promise((r) => setTimeout(r, 100));
  }
  if (!(await hasSearch())) return;
  await page.type('#search', query, { delay: 30 });
  await new Promise((r) => setTimeout(r, 300));
  await page.$eval('#search', (input) => { input.value = ''; input.dispatchEvent(new Event('input')); });
  for (const key of ['id', 'unpacked', 'type']) {
    await page.click(`th button[data-sort="${key}"]`);
    await new Promise((r) => setTimeout(r, 300));
  }
}

const ms = (x) => `${Math.round(x)} ms`;

try {
  execFileSync(join(build, 'bench', 'make_bench_archive'), [work, 'gen1', 'packed']);
  if (!process.argv[3]) {
    execFileSync(process.execPath, [fileURLToPath(new URL('../web/build.mjs', import.meta.url)), pagePath]);
  }
  const largest = join(work, 'largest');
  mkdirSync(largest);
  const { map, volume } = largestArchive(13105);
  writeFileSync(join(largest, 'resource.map'), map);
  writeFileSync(join(largest, 'resource.000'), volume);
  writeFileSync(join(work, 'volume.map'), implode(textLike(2 << 20, 3)));

  page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.goto(pathToFileURL(pagePath).href);
  const downloads = join(work, 'downloads');
  mkdirSync(downloads);
  await (await page.createCDPSession()).send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

  // The largest map.
  let stop = await measure();
  let start = performance.now();
  await (await page.$('#pick-files')).uploadFile(join(largest, 'resource.map'), join(largest, 'resource.000'));
  await listed();
  let opened = performance.now() - start;
  await scrollFilterSort('1310');
  let m = await stop();
  console.log(`largest map (13105 entries): listed in ${ms(opened)}; longest stall ${ms(m.gap)}, longest task ${ms(m.task)}`);

  // A DCL stream picked as the map.
  stop = await measure();
  start = performance.now();
  await (await page.$('#pick-files')).uploadFile(join(work, 'volume.map'));
  await page.waitForFunction(() => document.querySelector('#notes button')?.textContent.startsWith('List its'),
    { timeout: 900000 });
  const judged = performance.now() - start;
  const entries = await page.$eval('#notes button', (b) => b.textContent.match(/\d+/)[0]);
  await page.click('#notes button');
  await listed();
  opened = performance.now() - start;
  await scrollFilterSort('view');
  m = await stop();
  console.log(`2 MiB stream as the map (${entries} entries): judged in ${ms(judged)}, listed in ${ms(opened)}; `
    + `longest stall ${ms(m.gap)}, longest task ${ms(m.task)}`);

  // The benchmark archive, opened and zipped.
  stop = await measure();
  start = performance.now();
  await (await page.$('#pick-files')).uploadFile(join(work, 'resource.map'), join(work, 'resource.000'));
  await listed();
  opened = performance.now() - start;
  start = performance.now();
  await page.click('#download-all');
  for (;;) {
    const names = readdirSync(downloads);
    if (names.includes('resource.zip') && !names.some((n) => n.endsWith('.crdownload'))) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  const zipped = performance.now() - start;
  m = await stop();
  console.log(`benchmark archive (3617 entries): read and listed in ${ms(opened)}; the ZIP `
    + `(${(statSync(join(downloads, 'resource.zip')).size / 2 ** 20).toFixed(0)} MiB) in ${ms(zipped)}; `
    + `longest stall ${ms(m.gap)}, longest task ${ms(m.task)}`);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
