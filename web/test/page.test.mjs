// The page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core. The page is built and opened from disk (file://), given
// the shipped samples, and what it lists and downloads is compared with
// what the native program lists and saves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { unzipSync } from 'fflate';
import * as ploxen from '../../js/src/index.js';
import {
  buildArchive, textLike, source, sample, ploxenProgram, programSaves, listedDirectories, listedEntries,
} from '../../js/test/helpers.mjs';

const browserPath = process.env.CHROMIUM ?? ['/usr/bin/chromium', '/usr/bin/chromium-browser']
  .find((path) => existsSync(path));
// Where the screenshot goes: the build folder, when the run names it.
const buildFolder = resolve(process.env.PLOXEN_BUILD ?? join(source, 'build'));
const skip = !browserPath ? 'no Chromium (on Debian: apt-get install chromium)'
  : !ploxenProgram ? 'PLOXEN_EXE names no program to compare with' : false;

let browser;
let work;
let page;
let downloads;

before(async () => {
  if (skip) return;
  work = mkdtempSync(join(tmpdir(), 'ploxen-page-'));
  const pagePath = join(work, 'ploxen.html');
  execFileSync(process.execPath, [join(source, 'web', 'build.mjs'), pagePath]);
  browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--disable-background-networking',
      '--no-first-run', '--no-default-browser-check'],
  });
  page = await browser.newPage();
  page.on('pageerror', (error) => { throw error; });
  await page.setViewport({ width: 1100, height: 800 });
  await page.goto(pathToFileURL(pagePath).href);
  downloads = join(work, 'downloads');
  mkdirSync(downloads);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
});

after(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// Waits for a download of this name to be whole, and takes it.
async function downloaded(name) {
  const path = join(downloads, name);
  for (let waited = 0; waited < 15000; waited += 50) {
    if (existsSync(path) && !readdirSync(downloads).some((n) => n.endsWith('.crdownload'))) {
      const bytes = new Uint8Array(readFileSync(path));
      rmSync(path);
      return bytes;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download named ${name}`);
}

async function openInPage(...paths) {
  const input = await page.$('#pick-files');
  await input.uploadFile(...paths);
  await page.waitForFunction((count) => {
    const reads = globalThis.ploxenPage.state.reads;
    return reads.length === count && document.querySelectorAll('#entries tbody tr[data-index]').length === count
      && !document.querySelector('#entries tbody tr td.state:empty');
  }, { timeout: 15000 }, ploxen.openArchive(readFileSync(paths[0]), null).entries.length);
}

const tableRows = () => page.$$eval('#entries tbody tr[data-index]', (rows) => rows.map((row) =>
  [...row.cells].map((cell) => cell.textContent)));

for (const generation of [1, 32]) {
  test(`generation ${generation}: the table is the program's listing, downloads are its saved files`, { skip },
    async () => {
      const { folder, volumeName } = sample(generation);
      await openInPage(join(folder, 'resource.map'), join(folder, volumeName));
      const { out, listing } = programSaves(generation, work);
      // A row for each directory, then its entries, as the listing has them.
      const headings = await page.$$eval('#entries tbody tr.directory', (rows) => rows.map((r) => r.textContent));
      assert.deepEqual(headings.map((h) => h.slice(0, h.indexOf(' bytes'))), listedDirectories(listing).map((d) =>
        `${d.name} (type ${d.type}): directory at map byte 0x${d.offset.toString(16)}, ${d.length}`));
      const rows = await tableRows();
      assert.deepEqual(rows.map((cells) => [Number(cells[0]), Number(cells[2]), parseInt(cells[3], 16)]),
        listedEntries(listing).map((e) => [e.number, e.id, e.offset]));
      assert.ok(rows.every((cells) => /^(stored|packed \((DCL|LZS)\))/.test(cells[6])), rows.join('\n'));
      assert.equal(await page.$eval('#notes', (list) => list.children.length), 0);
      assert.match(await page.$eval('#summary', (p) => p.textContent),
        new RegExp(`map format ${generation}, volume format ${generation}, .* — judged from the archive`));
      if (generation === 32) {
        await page.screenshot({ path: join(buildFolder, 'page-listing.png'), fullPage: true });
        // At 200% zoom a 1100-pixel window is 550 CSS pixels wide: the page
        // still fits it, only the table scrolls within its frame.
        await page.setViewport({ width: 550, height: 800 });
        assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
        await page.setViewport({ width: 1100, height: 800 });
      }

      // One entry, with and without its type header, then every entry as a ZIP.
      const names = rows.map((cells) => cells[7]);
      const packedRow = rows.findIndex((cells) => cells[6].startsWith('packed'));
      assert.ok(packedRow >= 0);
      const packedButton = `#entries tbody tr[data-index="${packedRow}"] button`;
      await page.click(packedButton);
      assert.deepEqual(await downloaded(names[packedRow]), new Uint8Array(readFileSync(join(out, names[packedRow]))));
      const withHeader = programSaves(generation, work, ['/h']);
      await page.click('#with-header');
      await page.click(packedButton);
      assert.deepEqual(await downloaded(names[packedRow]),
        new Uint8Array(readFileSync(join(withHeader.out, names[packedRow]))));
      await page.click('#with-header');
      await page.click('#download-all');
      const zip = unzipSync(await downloaded('resource.zip'));
      assert.deepEqual(Object.keys(zip).sort(), [...names].sort());
      for (const name of names) assert.deepEqual(zip[name], new Uint8Array(readFileSync(join(out, name))), name);
    });
}

test('a damaged entry is marked and offered, the switches reopen, a name met twice gets a suffix', { skip },
  async () => {
    const text = textLike(4000, 2);
    const packed = ploxen.lzsPack(text);
    const { map, volume } = buildArchive([[packed, 4000], [packed.subarray(0, 300), 4000], [packed, 4000]]);
    // Two entries with one id: the map lists id 1 twice.
    map[6 + 6] = 1;
    const folder = join(work, 'built');
    mkdirSync(folder);
    writeFileSync(join(folder, 'resource.map'), map);
    writeFileSync(join(folder, 'reszeb.000'), volume);
    await openInPage(join(folder, 'resource.map'), join(folder, 'reszeb.000'));
    const damaged = await page.$$eval('#entries tbody tr.damaged', (rows) => rows.map((r) => r.dataset.index));
    assert.deepEqual(damaged, ['1']);
    assert.match(await page.$eval('#notes', (list) => list.textContent), /did not read cleanly/);
    await page.click('#entries tbody tr.damaged button');
    const partial = await downloaded('1.scr');
    assert.equal(partial.length, 4000);
    assert.deepEqual(partial.subarray(0, 100), text.subarray(0, 100));
    await page.click('#download-all');
    const zip = unzipSync(await downloaded('resource.zip'));
    assert.deepEqual(Object.keys(zip).sort(), ['1-2.scr', '1.scr', '3.scr']);

    // Read as DCL, every packed entry fails: the hint names LZS.
    await page.select('#unpacking', 'dcl');
    await page.waitForFunction(() => document.querySelector('#notes').textContent.includes('try unpacking LZS'),
      { timeout: 15000 });
    await page.select('#unpacking', 'auto');
  });

test('the packed-file tab packs and unpacks, from the keyboard', { skip }, async () => {
  await page.focus('#tab-archive');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.$eval('#tab-stream', (tab) => tab.getAttribute('aria-selected')), 'true');
  assert.equal(await page.$eval('#panel-archive', (panel) => panel.classList.contains('hidden')), true);
  const original = textLike(50000, 9);
  const path = join(work, 'notes.txt');
  writeFileSync(path, original);
  await (await page.$('#stream-file')).uploadFile(path);
  await page.select('#stream-mode', 'implode');
  await page.select('#stream-level', '9');
  await page.select('#stream-literals', 'coded');
  await page.click('#stream-run');
  const imploded = await downloaded('notes.txt.imp');
  assert.deepEqual(imploded, ploxen.implode(original, { level: 9, literals: 'coded' }));

  // Unpacked again, from an offset past a 5-byte prefix.
  const prefixed = join(work, 'prefixed.bin');
  writeFileSync(prefixed, new Uint8Array([1, 2, 3, 4, 5, ...imploded]));
  await (await page.$('#stream-file')).uploadFile(prefixed);
  await page.select('#stream-mode', 'explode');
  await page.$eval('#stream-offset', (input) => { input.value = '5'; });
  await page.click('#stream-run');
  assert.deepEqual(await downloaded('prefixed.bin.out'), original);
  assert.match(await page.$eval('#stream-result', (p) => p.textContent), /became 50000/);
  // A start before the file's first byte is refused, not read from its end.
  await page.$eval('#stream-offset', (input) => { input.value = '-5'; });
  await page.click('#stream-run');
  await page.waitForFunction(() => document.querySelector('#stream-result').textContent.includes('the start must be'),
    { timeout: 15000 });
  assert.ok((await page.$eval('#stream-result', (p) => p.textContent)).endsWith(`from 0 to ${imploded.length + 5}.`));
});

test('a file that is no map is judged before anything is listed, and listed only when asked', { skip }, async () => {
  // 255 directories each starting one byte before the previous one: the
  // map lists 3,342,285 entries, which the page must not list unasked.
  const start = 1000;
  const bytes = new Uint8Array(start + 65536);
  for (let i = 0; i < 255; ++i) bytes.set([0x80 + (i % 20), (start - i) & 0xff, (start - i) >> 8], 3 * i);
  bytes.set([0xff, (start - 255) & 0xff, (start - 255) >> 8], 3 * 255);
  const path = join(work, 'wrapping.map');
  writeFileSync(path, bytes);
  await (await page.$('#pick-files')).uploadFile(path);
  await page.waitForFunction(() => document.querySelector('#notes').textContent.includes('does not look like a resource map'),
    { timeout: 15000 });
  assert.match(await page.$eval('#notes', (list) => list.textContent), /List its 3342285 entries anyway/);
  assert.equal(await page.$$eval('#entries tbody tr', (rows) => rows.length), 0);
  assert.match(await page.$eval('#summary', (p) => p.textContent), /3342285 entries/);
});

test('archives open with settings judged from each, the volume found under any name', { skip }, async () => {
  // Map format 32 with the volume of generation 1, packed with DCL, in a
  // file named data.000: nothing the program's defaults would take.
  const text = textLike(3000, 4);
  const built = buildArchive([[ploxen.implode(text), 3000], [ploxen.implode(text), 3000], [text, 3000]]);
  // The builder's volume format is 32: rewrite each 13-byte header as a 9-byte one.
  const volume = [];
  const map = new Uint8Array(built.map);
  const view = new DataView(built.volume.buffer);
  for (let i = 0, at = 0; i < 3; ++i) {
    const packed = view.getUint32(at + 3, true);
    const unpacked = view.getUint32(at + 7, true);
    if (volume.length % 2) volume.push(0);
    new DataView(map.buffer).setUint32(6 + 6 * i + 2, volume.length, true);
    volume.push(0, 0, 0, packed & 0xff, packed >> 8, unpacked & 0xff, unpacked >> 8, 0, 0,
      ...built.volume.subarray(at + 13, at + 13 + packed));
    at += 13 + packed;
    at += at % 2;
  }
  const folder = join(work, 'judged');
  mkdirSync(folder);
  writeFileSync(join(folder, 'resource.map'), map);
  writeFileSync(join(folder, 'data.000'), new Uint8Array(volume));
  writeFileSync(join(folder, 'readme.txt'), textLike(2000, 5));
  await openInPage(join(folder, 'resource.map'), join(folder, 'data.000'), join(folder, 'readme.txt'));
  const summary = await page.$eval('#summary', (p) => p.textContent);
  assert.match(summary, /map format 32, volume format 1, DCL, volume data\.000 .*— judged from the archive/);
  assert.deepEqual(await page.$$eval('#entries tbody tr.damaged', (rows) => rows.length), 0);
  assert.equal(await page.$eval('#notes', (list) => list.children.length), 0);
  assert.deepEqual(await page.$eval('#volume-format', (select) => select.value), '1');
  // The next archive is judged afresh: the shipped generation-1 sample.
  const { folder: gen1, volumeName } = sample(1);
  await openInPage(join(gen1, 'resource.map'), join(gen1, volumeName));
  assert.match(await page.$eval('#summary', (p) => p.textContent), /map format 1, volume format 1, DCL, volume resource\.000/);
  assert.equal(await page.$$eval('#entries tbody tr.damaged', (rows) => rows.length), 0);
});
