// The page in headless Chromium on a large archive: the generation-1
// benchmark archive (3617 entries, 112 MiB unpacked), opened (every entry
// read, the table drawn) and saved as one ZIP.
//   node bench/page_bench.mjs [build folder]   (after js's npm run build and web's npm ci; needs chromium)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from '../web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js';

const build = resolve(process.argv[2] ?? 'build');
const work = mkdtempSync(join(tmpdir(), 'ploxen-page-bench-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});
try {
  execFileSync(join(build, 'bench', 'make_bench_archive'), [work, 'gen1', 'packed']);
  execFileSync(process.execPath, [fileURLToPath(new URL('../web/build.mjs', import.meta.url)), join(work, 'ploxen.html')]);
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(work, 'ploxen.html')).href);
  const downloads = join(work, 'downloads');
  mkdirSync(downloads);
  await (await page.createCDPSession()).send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

  let start = performance.now();
  await (await page.$('#pick-files')).uploadFile(join(work, 'resource.map'), join(work, 'resource.000'));
  await page.waitForFunction(() => {
    const { state } = globalThis.ploxenPage;
    return state.archive && state.reads.length === state.archive.entries.length
      && document.querySelector('#progress').classList.contains('hidden');
  }, { timeout: 300000, polling: 100 });
  const opened = performance.now() - start;
  const rows = await page.$$eval('#entries tbody tr[data-index]', (r) => r.length);

  start = performance.now();
  await page.click('#download-all');
  for (;;) {
    const names = readdirSync(downloads);
    if (names.includes('resource.zip') && !names.some((n) => n.endsWith('.crdownload'))) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  const zipped = performance.now() - start;
  console.log(`${rows} entries read and listed in ${(opened / 1000).toFixed(1)} s; `
    + `the ZIP (${(statSync(join(downloads, 'resource.zip')).size / 2 ** 20).toFixed(0)} MiB) in ${(zipped / 1000).toFixed(1)} s`);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
