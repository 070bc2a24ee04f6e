// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The page in real browsers: Debian's Chromium (over CDP) and Firefox ESR
// (over WebDriver BiDi), headless, driven by puppeteer-core. The page is
// built and opened from disk (file://), given the shipped samples and built
// archives, and what it lists, shows and downloads is compared with what
// the native program lists and saves.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { unzipSync } from 'fflate';
import * as ploxen from '../../js/src/index.js';
import {
  buildArchive, textLike, source, sample, ploxenProgram, programSaves, listedDirectories, listedEntries,
} from '../../js/test/helpers.mjs';

const find = (paths) => paths.find((path) => existsSync(path));
const browsers = {
  chromium: process.env.CHROMIUM ?? find(['/usr/bin/chromium', '/usr/bin/chromium-browser']),
  firefox: process.env.FIREFOX ?? find(['/usr/bin/firefox-esr', '/usr/bin/firefox']),
};
// Where the screenshot goes: the build folder, when the run names it.
const buildFolder = resolve(process.env.PLOXEN_BUILD ?? join(source, 'build'));

let work;
let pagePath;

before(() => {
  work = mkdtempSync(join(tmpdir(), 'ploxen-page-'));
  pagePath = join(work, 'ploxen.html');
  execFileSync(process.execPath, [join(source, 'web', 'build.mjs'), pagePath]);
});

after(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- Fixtures ----

// A generation-1 archive of `n` stored 8-byte entries in one directory of
// type 0x80 | `type`: 5-byte map entries, 9-byte volume headers, offsets
// kept in halves.
function generation1Archive(n, type = 2) {
  const volume = new Uint8Array(n * 18);
  const map = new Uint8Array(6 + 5 * n);
  map.set([0x80 | type, 6, 0, 0xff, (6 + 5 * n) & 0xff, (6 + 5 * n) >> 8]);
  for (let i = 0; i < n; ++i) {
    const at = 18 * i;
    volume.set([0, (i + 1) & 0xff, (i + 1) >> 8, 8, 0, 8, 0, 0, 0, ...textLike(8, i + 1)], at);
    map.set([(i + 1) & 0xff, (i + 1) >> 8, (at / 2) & 0xff, (at / 2) >> 8, (at / 2) >> 16], 6 + 5 * i);
  }
  return { map, volume };
}

// The most entries a map can index with two descriptors before them:
// 16-bit directory offsets, 5-byte entries.
const LARGEST_MAP_ENTRIES = Math.floor((0xffff - 6) / 5);

for (const [name, executablePath] of Object.entries(browsers)) {
  const skip = !executablePath ? `no ${name} (on Debian: apt-get install ${name === 'firefox' ? 'firefox-esr' : name})`
    : !ploxenProgram ? 'PLOXEN_EXE names no program to compare with' : false;
  const chromium = name === 'chromium';

  describe(`in ${name}`, { skip }, () => {
    let browser;
    let page;
    let downloads;
    let folder;

    before(async () => {
      folder = join(work, name);
      downloads = join(folder, 'downloads');
      mkdirSync(downloads, { recursive: true });
      browser = chromium
        ? await puppeteer.launch({
          executablePath,
          headless: true,
          args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--disable-background-networking',
            '--no-first-run', '--no-default-browser-check'],
        })
        : await puppeteer.launch({
          browser: 'firefox',
          executablePath,
          headless: true,
          extraPrefsFirefox: {
            'browser.download.dir': downloads,
            'browser.download.folderList': 2,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            'browser.download.start_downloads_in_tmp_dir': false,
          },
        });
      page = await browser.newPage();
      page.on('pageerror', (error) => { throw error; });
      await page.setViewport({ width: 1100, height: 800 });
      await page.goto(pathToFileURL(pagePath).href);
      if (chromium) {
        const session = await page.createCDPSession();
        await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      }
    });

    after(async () => {
      await browser?.close();
    });

    // Waits for a download of this name to be whole, and takes it.
    async function downloaded(fileName) {
      const path = join(downloads, fileName);
      for (let waited = 0; waited < 20000; waited += 50) {
        const names = readdirSync(downloads);
        if (existsSync(path) && !names.some((n) => n.endsWith('.crdownload') || n.endsWith('.part'))) {
          await pause(50);
          const bytes = new Uint8Array(readFileSync(path));
          rmSync(path);
          return bytes;
        }
        await pause(50);
      }
      throw new Error(`no download named ${fileName}: ${readdirSync(downloads)}`);
    }

    // Waits until the page has listed and read every entry.
    const listed = () => page.waitForFunction(() => {
      const { state } = globalThis.ploxenPage;
      return state.opened && state.columns && state.rows && state.job === null && state.pending === null
        && state.readCount === state.opened.entryCount;
    }, { timeout: 60000, polling: 50 });

    async function openInPage(...paths) {
      await (await page.$('#pick-files')).uploadFile(...paths);
      await listed();
    }

    // Every row of the table, found by scrolling it from top to bottom.
    async function allRows() {
      const rows = new Map();
      const headings = new Map();
      await page.$eval('#table-wrap', (wrap) => { wrap.scrollTop = 0; });
      for (let last = -1; ;) {
        const seen = await page.$$eval('#entries tbody tr:not(.spacer)', (trs) => trs.map((tr) => ({
          at: Number(tr.getAttribute('aria-rowindex')), index: tr.dataset.index, cells: [...tr.cells].map((c) => c.textContent),
        })));
        for (const row of seen) (row.index === undefined ? headings : rows).set(row.at, row.cells);
        const top = await page.$eval('#table-wrap', (wrap) => {
          wrap.scrollTop += wrap.clientHeight / 2;
          return wrap.scrollTop;
        });
        if (top === last) break;
        last = top;
        await pause(20);
      }
      const ordered = (m) => [...m.entries()].sort((x, y) => x[0] - y[0]).map((e) => e[1]);
      return { rows: ordered(rows), headings: ordered(headings).map((cells) => cells[0]) };
    }

    // The bytes a preview shows, read back from its hex dump.
    const previewBytes = async () => new Uint8Array((await page.$eval('#preview-dump', (pre) => pre.textContent))
      .split('\n').flatMap((line) => line.slice(10, 59).trim().split(/\s+/).filter(Boolean).map((h) => parseInt(h, 16))));

    async function previewOf(index) {
      await page.evaluate(() => { document.querySelector('#preview-dump').textContent = ''; });
      await page.click(`#entries tbody tr[data-index="${index}"] td.num`);
      await page.waitForFunction(() => document.querySelector('#preview-dump').textContent !== '', { timeout: 15000 });
      return previewBytes();
    }

    // The longest the page's thread went without running a 10 ms timer,
    // from now until `stop()`.
    async function heartbeat() {
      await page.evaluate(() => {
        const beat = { last: performance.now(), worst: 0 };
        beat.timer = setInterval(() => {
          const now = performance.now();
          beat.worst = Math.max(beat.worst, now - beat.last);
          beat.last = now;
        }, 10);
        globalThis.beat = beat;
      });
      return () => page.evaluate(() => {
        clearInterval(globalThis.beat.timer);
        return Math.max(globalThis.beat.worst, performance.now() - globalThis.beat.last);
      });
    }

    for (const generation of [1, 32]) {
      test(`generation ${generation}: the table is the program's listing; previews, downloads and the ZIP are its saved files`,
        async () => {
          const { folder: samples, volumeName } = sample(generation);
          await openInPage(join(samples, 'resource.map'), join(samples, volumeName));
          const { out, listing } = programSaves(generation, work);
          const { rows, headings } = await allRows();
          // A row for each directory, then its entries, as the listing has them.
          assert.deepEqual(headings.map((h) => h.slice(0, h.search(/ bytes?, /))), listedDirectories(listing).map((d) =>
            `${d.name} (type ${d.type}): directory at map byte 0x${d.offset.toString(16)}, ${d.length}`));
          assert.deepEqual(rows.map((cells) => [Number(cells[0]), Number(cells[2]), parseInt(cells[3], 16)]),
            listedEntries(listing).map((e) => [e.number, e.id, e.offset]));
          assert.ok(rows.every((cells) => /^(stored|packed \((DCL|LZS)\))/.test(cells[6])), rows.join('\n'));
          assert.equal(await page.$eval('#notes', (list) => list.children.length), 0);
          assert.match(await page.$eval('#summary', (p) => p.textContent),
            new RegExp(`map format ${generation}, volume format ${generation}, .* — judged from the archive`));
          if (generation === 32 && chromium) {
            await page.click('#entries tbody tr[data-index="1"] td.num');
            await page.waitForFunction(() => document.querySelector('#preview-dump').textContent !== '');
            await page.screenshot({ path: join(buildFolder, 'page-listing.png'), fullPage: true });
          }

          // A stored and a packed entry previewed, with and without the type header.
          const names = rows.map((cells) => cells[7]);
          const saved = (n) => new Uint8Array(readFileSync(join(out, n)));
          const packedRow = rows.findIndex((cells) => cells[6].startsWith('packed'));
          const storedRow = rows.findIndex((cells) => cells[6].startsWith('stored'));
          assert.ok(packedRow >= 0 && storedRow >= 0);
          for (const row of [storedRow, packedRow]) {
            assert.deepEqual(await previewOf(row), saved(names[row]).subarray(0, 65536), names[row]);
          }
          assert.match(await page.$eval('#preview-facts', (p) => p.textContent),
            new RegExp(`^packed \\((DCL|LZS)\\), ${saved(names[packedRow]).length} bytes unpacked; read clean`));
          const withHeader = programSaves(generation, work, ['/h']);
          await page.click('#with-header');
          await page.waitForFunction(() => document.querySelector('#preview-facts').textContent.includes('type header'));
          assert.deepEqual(await previewBytes(), new Uint8Array(readFileSync(join(withHeader.out, names[packedRow]))));

          // One entry with its type header, then without, then every entry as a ZIP.
          const packedButton = `#entries tbody tr[data-index="${packedRow}"] button`;
          await page.click(packedButton);
          assert.deepEqual(await downloaded(names[packedRow]),
            new Uint8Array(readFileSync(join(withHeader.out, names[packedRow]))));
          await page.click('#with-header');
          await page.click(packedButton);
          assert.deepEqual(await downloaded(names[packedRow]), saved(names[packedRow]));
          await page.click('#download-all');
          const zip = unzipSync(await downloaded('resource.zip'));
          assert.deepEqual(Object.keys(zip).sort(), [...names].sort());
          for (const n of names) assert.deepEqual(zip[n], saved(n), n);
        });
    }

    test('the type-header switch and the last tab are remembered, and nothing else', async () => {
      await page.$eval('#with-header', (box) => box.click()); // the switch shows with an archive
      await page.click('#tab-stream');
      await page.reload();
      assert.equal(await page.$eval('#with-header', (box) => box.checked), true);
      assert.equal(await page.$eval('#tab-stream', (tab) => tab.getAttribute('aria-selected')), 'true');
      assert.equal(await page.$eval('#panel-archive', (panel) => panel.classList.contains('hidden')), true);
      assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)), ['ploxen-page']);
      await page.$eval('#with-header', (box) => box.click()); // the switch shows with an archive
      await page.click('#tab-archive');
      await page.reload();
      assert.equal(await page.$eval('#with-header', (box) => box.checked), false);
      assert.equal(await page.$eval('#tab-archive', (tab) => tab.getAttribute('aria-selected')), 'true');
    });

    test('text reads at 4.5:1 at least in both colour schemes, the current and selected rows stand out', async () => {
      const { folder: samples, volumeName } = sample(32);
      // A page in the dark scheme: Chromium emulates it; Firefox takes it
      // from its content preference, in a browser of its own.
      let dark = page;
      let darkBrowser = null;
      if (!chromium) {
        darkBrowser = await puppeteer.launch({ browser: 'firefox', executablePath, headless: true,
          extraPrefsFirefox: { 'layout.css.prefers-color-scheme.content-override': 0 } });
        dark = await darkBrowser.newPage();
      }
      try {
        for (const [scheme, view] of [['light', page], ['dark', dark]]) {
          if (chromium) await view.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
          await view.setViewport({ width: 1100, height: 800 });
          if (view !== page) await view.goto(pathToFileURL(pagePath).href);
          // The archive opened once in each page (the same files picked again
          // are no new selection).
          if (scheme === 'light' || view !== page) {
            const before = await view.evaluate(() => globalThis.ploxenPage.state.selection);
            // A browser may keep the last files picked through a reload: picked again, they would change nothing.
            await view.$eval('#pick-files', (input) => { input.value = ''; });
            await (await view.$('#pick-files')).uploadFile(join(samples, 'resource.map'), join(samples, volumeName));
            await view.waitForFunction((selection) => {
              const { state } = globalThis.ploxenPage;
              return state.selection > selection && state.pending === null && state.job === null && state.rows
                && state.readCount > 0 && state.readCount === state.opened.entryCount;
            }, { timeout: 60000 }, before);
          }
          assert.equal(await view.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), scheme === 'dark');
          // A row previewed, one selected, the keyboard's row, and an error said.
          await view.click('#entries tbody tr[data-index="1"] td.num');
          if (await view.$eval('#entries tbody tr[data-index="2"]', (row) => row.getAttribute('aria-selected')) !== 'true') {
            await view.keyboard.down('Control');
            await view.click('#entries tbody tr[data-index="2"] td.num');
            await view.keyboard.up('Control');
          }
          await view.waitForFunction(() => document.querySelector('#entries tbody tr[data-index="2"]')
            ?.getAttribute('aria-selected') === 'true');
          await view.mouse.move(0, 0); // no row under the pointer
          await view.evaluate(() => { document.querySelector('#archive-error').textContent = 'An error, as the page says one.'; });
          const report = await view.evaluate(() => {
            const parse = (text) => {
              let m = text.match(/^rgba?\(([^)]*)\)$/);
              if (m) {
                const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
                return [p[0] / 255, p[1] / 255, p[2] / 255, p[3] ?? 1];
              }
              m = text.match(/^color\(srgb ([^)]*)\)$/);
              if (m) {
                const p = m[1].split(/[\s/]+/).filter(Boolean).map(Number);
                return [p[0], p[1], p[2], p[3] ?? 1];
              }
              throw new Error(`a colour not read: ${text}`);
            };
            // `top` over `bottom` (opaque).
            const over = (top, bottom) => [0, 1, 2].map((i) => top[i] * top[3] + bottom[i] * (1 - top[3])).concat(1);
            const probe = document.createElement('div');
            probe.style.background = 'Canvas';
            document.body.append(probe);
            const canvas = parse(getComputedStyle(probe).backgroundColor);
            probe.remove();
            const backgroundOf = (element) => {
              const layers = [];
              for (let e = element; e; e = e.parentElement) layers.push(parse(getComputedStyle(e).backgroundColor));
              return layers.reverse().reduce((below, layer) => over(layer, below), canvas);
            };
            const luminance = (c) => {
              const [r, g, b] = c.slice(0, 3).map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
              return 0.2126 * r + 0.7152 * g + 0.0722 * b;
            };
            const ratio = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);
            const failures = [];
            let checked = 0;
            for (const element of document.body.querySelectorAll('*')) {
              const own = [...element.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
              if (!own || !element.getClientRects().length || getComputedStyle(element).visibility !== 'visible') continue;
              if (element.closest('select, script, [aria-hidden=true]')) continue;
              const bg = backgroundOf(element);
              let opacity = 1;
              for (let e = element; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
              const color = parse(getComputedStyle(element).color);
              const text = over([...color.slice(0, 3), color[3] * opacity], bg);
              const r = ratio(text, bg);
              ++checked;
              if (r < 4.5) failures.push(`${element.tagName}#${element.id}.${element.className}: ${r.toFixed(2)} "${element.textContent.trim().slice(0, 40)}"`);
            }
            // The rows marked out: their cells' background differs from a plain row's.
            const cellBg = (selector) => backgroundOf(document.querySelector(selector)).map((v) => v.toFixed(3)).join();
            return {
              failures, checked,
              plain: cellBg('#entries tbody tr[data-index="3"] td'),
              selected: cellBg('#entries tbody tr[data-index="2"] td'),
              currentMark: getComputedStyle(document.querySelector('#entries tbody tr.current td')).boxShadow,
            };
          });
          assert.ok(report.checked > 50, `${scheme}: ${report.checked} texts`);
          assert.deepEqual(report.failures, [], scheme);
          assert.notEqual(report.selected, report.plain, scheme);
          assert.notEqual(report.currentMark, 'none', scheme);
        }
      } finally {
        await page.evaluate(() => { document.querySelector('#archive-error').textContent = ''; });
        if (darkBrowser) await darkBrowser.close();
        else await page.emulateMediaFeatures([]);
      }
    });

    test('the footer names the version and the licence, and holds the notices the page carries', async () => {
      const about = await page.$eval('#about', (p) => p.textContent);
      assert.equal(about, `ploxen ${ploxen.version}, released under the MIT licence.`);
      const licence = await page.$eval('#licence', (pre) => pre.textContent);
      assert.equal(licence, readFileSync(new URL('../../LICENSE', import.meta.url), 'utf8').trim());
      const notices = await page.$eval('#third-party', (pre) => pre.textContent);
      assert.equal(notices, readFileSync(new URL('../../doc/third-party.txt', import.meta.url), 'utf8').trim());
      assert.match(notices, /fflate/);
    });

    test('a damaged entry is marked and offered, the switches reopen, a name met twice gets a suffix', async () => {
      const text = textLike(4000, 2);
      const packed = ploxen.lzsPack(text);
      const { map, volume } = buildArchive([[packed, 4000], [packed.subarray(0, 300), 4000], [packed, 4000]]);
      // Two entries with one id: the map lists id 1 twice.
      map[6 + 6] = 1;
      const built = join(folder, 'built');
      mkdirSync(built);
      writeFileSync(join(built, 'resource.map'), map);
      writeFileSync(join(built, 'reszeb.000'), volume);
      await openInPage(join(built, 'resource.map'), join(built, 'reszeb.000'));
      const damaged = await page.$$eval('#entries tbody tr.damaged', (rows) => rows.map((r) => r.dataset.index));
      assert.deepEqual(damaged, ['1']);
      assert.match(await page.$eval('#notes', (list) => list.textContent), /1 entry did not read cleanly/);
      await page.click('#entries tbody tr.damaged button');
      const partial = await downloaded('1.scr');
      assert.equal(partial.length, 4000);
      assert.deepEqual(partial.subarray(0, 100), text.subarray(0, 100));
      await page.click('#download-all');
      const zip = unzipSync(await downloaded('resource.zip'));
      assert.deepEqual(Object.keys(zip).sort(), ['1-2.scr', '1.scr', '3.scr']);

      // Read as DCL, every packed entry fails: the hint names LZS.
      await page.select('#unpacking', 'dcl');
      await page.waitForFunction(() => /try map format \d+, volume format \d+, unpacking LZS/
        .test(document.querySelector('#notes').textContent),
        { timeout: 15000 });
      await page.select('#unpacking', 'auto');
      await listed();
    });

    test('the packed-file tab: the controls of one direction, the names and words of the program', async () => {
      await page.focus('#tab-archive');
      await page.keyboard.press('ArrowRight');
      assert.equal(await page.$eval('#tab-stream', (tab) => tab.getAttribute('aria-selected')), 'true');
      assert.equal(await page.$eval('#panel-archive', (panel) => panel.classList.contains('hidden')), true);
      const visible = () => page.$$eval('#panel-stream label', (labels) => labels
        .filter((l) => l.offsetParent !== null).map((l) => l.firstChild.textContent.trim()));
      assert.deepEqual(await visible(), ['File', 'What to do', 'Format', 'Start at byte']);
      await page.select('#stream-direction', 'pack');
      assert.deepEqual(await visible(), ['File', 'What to do', 'Format', 'Level', 'Literals', 'Dictionary']);
      await page.select('#stream-format', 'lzs');
      assert.deepEqual(await visible(), ['File', 'What to do', 'Format', 'Level']);

      const original = textLike(50000, 9);
      const path = join(folder, 'notes.txt');
      writeFileSync(path, original);
      await (await page.$('#stream-file')).uploadFile(path);
      await page.select('#stream-format', 'dcl');
      await page.select('#stream-level', '9');
      await page.select('#stream-literals', 'coded');
      await page.click('#stream-run');
      const imploded = await downloaded('notes.txt.imp');
      assert.deepEqual(imploded, ploxen.implode(original, { level: 9, literals: 'coded' }));

      // Unpacked again, from past a 5-byte prefix: the last extension goes.
      const prefixed = join(folder, 'level1.bin.imp');
      writeFileSync(prefixed, new Uint8Array([1, 2, 3, 4, 5, ...imploded]));
      await (await page.$('#stream-file')).uploadFile(prefixed);
      await page.select('#stream-direction', 'unpack');
      await page.$eval('#stream-offset', (input) => { input.value = '5'; });
      await page.click('#stream-run');
      assert.deepEqual(await downloaded('level1.bin'), original);
      assert.match(await page.$eval('#stream-result', (p) => p.textContent), /became 50000/);
      // From byte 0 the header is no DCL stream's: said as the program says it.
      await page.$eval('#stream-offset', (input) => { input.value = '0'; });
      await page.click('#stream-run');
      await page.waitForFunction(() => document.querySelector('#stream-result').textContent.includes('not a DCL'));
      assert.equal(await page.$eval('#stream-result', (p) => p.textContent), 'level1.bin.imp: not a DCL stream: its header '
        + 'at byte 0 is 01 02 (literal mode 0 or 1, dictionary size 4, 5 or 6)');
      // A cut stream, a text read as DCL and as LZS: the words of ploxen-stream
      // for the same file (less its "ploxen-stream: "), and the bytes that came
      // out offered under a name of their own.
      const streamProgram = join(dirname(ploxenProgram), `ploxen-stream${ploxenProgram.endsWith('.exe') ? '.exe' : ''}`);
      const said = (command, name) => {
        try {
          execFileSync(streamProgram, [command, name, '-o', join(folder, 'unpacked.out')], { cwd: folder, stdio: 'pipe' });
          return '';
        } catch (error) {
          return error.stderr.toString().trim().replace(/^ploxen-stream: /, '');
        }
      };
      writeFileSync(join(folder, 'cut.imp'), imploded.subarray(0, imploded.length >> 1));
      writeFileSync(join(folder, 'notes.txt'), original);
      for (const [name, format, command] of [['cut.imp', 'dcl', 'explode'], ['notes.txt', 'dcl', 'explode'],
        ['notes.txt', 'lzs', 'lzs-unpack']]) {
        await (await page.$('#stream-file')).uploadFile(join(folder, name));
        await page.select('#stream-format', format);
        await page.evaluate(() => { document.querySelector('#stream-result').textContent = ''; });
        await page.click('#stream-run');
        await page.waitForFunction(() => document.querySelector('#stream-result').textContent !== '');
        const expected = said(command, name);
        assert.match(expected, /^(cut\.imp|notes\.txt): (damaged|not a DCL)/);
        assert.equal(await page.$eval('#stream-result', (p) => p.firstChild.textContent), expected);
        if (name === 'cut.imp') {
          const partial = await page.$eval('#stream-save-partial', (b) => b.textContent);
          const kept = Number(partial.match(/^Save the ([\d,]+) bytes that came out$/)[1].replaceAll(',', ''));
          await page.click('#stream-save-partial');
          assert.deepEqual(await downloaded('cut.partial'), original.subarray(0, kept));
        }
      }
      await page.select('#stream-format', 'dcl');
      await (await page.$('#stream-file')).uploadFile(prefixed);
      // A start before the file's first byte is refused, not read from its end.
      await page.$eval('#stream-offset', (input) => { input.value = '-5'; });
      await page.click('#stream-run');
      await page.waitForFunction(() => document.querySelector('#stream-result').textContent.includes('the start must be'));
      assert.ok((await page.$eval('#stream-result', (p) => p.textContent)).endsWith(`from 0 to ${imploded.length + 5}.`));
      // A file with no extension, one byte long.
      const tiny = join(folder, 'x');
      writeFileSync(tiny, ploxen.lzsPack(new Uint8Array([7])));
      await (await page.$('#stream-file')).uploadFile(tiny);
      await page.$eval('#stream-offset', (input) => { input.value = '0'; });
      await page.select('#stream-format', 'lzs');
      await page.click('#stream-run');
      assert.deepEqual(await downloaded('x.unpacked'), new Uint8Array([7]));
      assert.match(await page.$eval('#stream-result', (p) => p.textContent), /became 1: saved as x\.unpacked\./);
      await page.focus('#tab-stream');
      await page.keyboard.press('ArrowLeft');
    });

    test('a cancel in the middle of a 300 MB pack stops it, and the page goes on working', async () => {
      const big = join(folder, 'big.bin');
      const piece = textLike(1 << 20, 3);
      writeFileSync(big, piece);
      for (let i = 1; i < 300; ++i) writeFileSync(big, piece, { flag: 'a' });
      await page.click('#tab-stream');
      await (await page.$('#stream-file')).uploadFile(big);
      await page.select('#stream-direction', 'pack');
      await page.select('#stream-format', 'dcl');
      await page.select('#stream-level', '6');
      await page.select('#stream-literals', 'plain');
      const stop = await heartbeat();
      await page.click('#stream-run');
      await page.waitForFunction(() => /Packing: \d+ bytes of/.test(document.querySelector('#stream-busy-text').textContent),
        { timeout: 30000 });
      assert.equal(await page.$eval('#stream-run', (b) => b.disabled), true);
      await page.click('#stream-cancel');
      assert.equal(await page.$eval('#stream-result', (p) => p.textContent), 'Cancelled: nothing was saved.');
      assert.equal(await page.$eval('#stream-busy', (d) => d.classList.contains('hidden')), true);
      assert.ok(await stop() < 2000);
      rmSync(big);
      // Usable at once: a small file packs.
      const small = join(folder, 'small.txt');
      writeFileSync(small, textLike(1000, 4));
      await (await page.$('#stream-file')).uploadFile(small);
      await page.click('#stream-run');
      assert.deepEqual(await downloaded('small.txt.imp'), ploxen.implode(textLike(1000, 4)));
      assert.ok(!readdirSync(downloads).includes('big.bin.imp'));
      await page.click('#tab-archive');
    });

    test('a file that is no map is judged before anything is listed, and listed only when asked', async () => {
      // 255 directories each starting one byte before the previous one: the
      // map lists 3,342,285 entries, which the page must not list unasked.
      const start = 1000;
      const bytes = new Uint8Array(start + 65536);
      for (let i = 0; i < 255; ++i) bytes.set([0x80 + (i % 20), (start - i) & 0xff, (start - i) >> 8], 3 * i);
      bytes.set([0xff, (start - 255) & 0xff, (start - 255) >> 8], 3 * 255);
      const path = join(folder, 'wrapping.map');
      writeFileSync(path, bytes);
      await (await page.$('#pick-files')).uploadFile(path);
      await page.waitForFunction(() => document.querySelector('#notes').textContent.includes('does not look like a resource map'),
        { timeout: 15000 });
      assert.match(await page.$eval('#notes', (list) => list.textContent), /List its 3342285 entries anyway/);
      assert.equal(await page.$$eval('#entries tbody tr', (rows) => rows.length), 0);
      assert.match(await page.$eval('#summary', (p) => p.textContent), /3342285 entries/);
      // Listed when asked, and cancelled before any entry came: said, and
      // the listing can be asked for again.
      await page.click('#notes button');
      await page.waitForFunction(() => !document.querySelector('#busy').classList.contains('hidden'));
      await page.click('#cancel');
      await page.waitForFunction(() => document.querySelector('#archive-error').textContent
        === 'Cancelled before the entries were listed.', { timeout: 15000 });
      assert.equal(await page.$eval('#notes button', (b) => b.disabled), false);
      assert.equal(await page.$eval('#busy', (b) => b.classList.contains('hidden')), true);
    });

    test('no freeze: the largest map and a volume read as a map open, scroll, filter and sort in a worker', async () => {
      const big = join(folder, 'largest');
      mkdirSync(big);
      const { map, volume } = generation1Archive(LARGEST_MAP_ENTRIES);
      writeFileSync(join(big, 'resource.map'), map);
      writeFileSync(join(big, 'resource.000'), volume);
      // 2 MiB of a DCL stream read as a map: tens of thousands of "entries".
      writeFileSync(join(big, 'volume.map'), ploxen.implode(textLike(2 << 20, 3)));

      const stop = await heartbeat();
      await openInPage(join(big, 'resource.map'), join(big, 'resource.000'));
      assert.equal(await page.$eval('#shown', (s) => s.textContent), `${LARGEST_MAP_ENTRIES} entries shown`);
      // Only a screenful of rows is in the document.
      const drawn = () => page.$$eval('#entries tbody tr:not(.spacer)', (rows) => rows.length);
      assert.ok(await drawn() < 100);
      // The rows in sight were drawn before the reading ended, and show what it found.
      assert.deepEqual(await page.$$eval('#entries tbody tr[data-index]', (rows) => [...new Set(rows
        .map((r) => `${r.cells[4].textContent} ${r.cells[6].textContent}`))]), ['8 stored']);
      await page.$eval('#table-wrap', (wrap) => { wrap.scrollTop = wrap.scrollHeight / 2; });
      await page.waitForFunction(() => [...document.querySelectorAll('#entries tbody tr[data-index]')]
        .some((row) => Number(row.dataset.index) > 6000));
      assert.ok(await drawn() < 100);
      // Filtered by id as one types, then sorted by id, largest first.
      await page.type('#search', '1310');
      await page.waitForFunction(() => document.querySelector('#shown').textContent === '7 of 13105 entries shown');
      await page.click('th button[data-sort="id"]');
      await page.click('th button[data-sort="id"]');
      await page.waitForFunction(() => document.querySelector('#entries tbody tr[data-index]')?.cells[2].textContent === '13105');
      assert.deepEqual(await page.$$eval('#entries tbody tr[data-index]', (rows) => rows.map((r) => Number(r.cells[2].textContent))),
        [13105, 13104, 13103, 13102, 13101, 13100, 1310]);
      assert.equal(await page.$eval('th[aria-sort]', (th) => `${th.textContent} ${th.getAttribute('aria-sort')}`), 'Id descending');
      await page.$eval('#search', (input) => { input.value = ''; });
      await page.type('#search', 'script');
      await page.waitForFunction((n) => document.querySelector('#shown').textContent === `${n} entries shown`, {}, LARGEST_MAP_ENTRIES);

      // The volume read as a map: judged first, then listed on request.
      await (await page.$('#pick-files')).uploadFile(join(big, 'volume.map'));
      await page.waitForFunction(() => document.querySelector('#notes button')?.textContent.startsWith('List its'));
      assert.equal(await drawn(), 0);
      await page.click('#notes button');
      await listed();
      assert.ok(await page.evaluate(() => globalThis.ploxenPage.state.opened.entryCount) > 50000);
      assert.ok(await drawn() < 100);
      await page.$eval('#table-wrap', (wrap) => { wrap.scrollTop = wrap.scrollHeight; });
      await page.click('th button[data-sort="unpacked"]');
      await page.type('#search', 'view');
      await page.waitForFunction(() => /^\d+ of \d+ entries shown$/.test(document.querySelector('#shown').textContent));
      const worst = await stop();
      assert.ok(worst < 2000, `the page stalled ${worst} ms`);
      // The work ran in the worker: the module is in the worker's script alone.
      assert.ok(await page.evaluate(() => document.querySelector('#worker-source').textContent.includes('AGFzbQ')
        && ![...document.scripts].some((s) => s.id !== 'worker-source' && s.textContent.includes('AGFzbQ'))));
    });

    test('by keys alone: the table in a few Tabs, the last of 13105 rows previewed, selected and downloaded', async () => {
      const big = join(folder, 'largest');
      await openInPage(join(big, 'resource.map'), join(big, 'resource.000'));
      // From the filter, Tab reaches the table in a few steps: it is one stop.
      await page.focus('#search');
      let tabs = 0;
      while (tabs < 40 && await page.evaluate(() => document.activeElement.id) !== 'entries') {
        await page.keyboard.press('Tab');
        ++tabs;
      }
      assert.ok(tabs <= 16, `${tabs} Tabs`);
      const current = () => page.evaluate(() => {
        const table = document.getElementById('entries');
        const row = document.getElementById(table.getAttribute('aria-activedescendant'));
        return { focused: document.activeElement === table, index: row?.dataset.index, rowIndex: row?.getAttribute('aria-rowindex'),
          rowCount: table.getAttribute('aria-rowcount'), views: globalThis.ploxenPage.state.rows.length };
      });
      await page.keyboard.press('End');
      await page.waitForFunction(() => document.getElementById(document.getElementById('entries')
        .getAttribute('aria-activedescendant'))?.dataset.index === '13104');
      let now = await current();
      assert.deepEqual(now, { focused: true, index: '13104', rowIndex: String(now.views + 1), rowCount: String(now.views + 1),
        views: now.views });
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('#preview-title').textContent.startsWith('Entry 13105:'));
      const preview = await previewBytes();
      await page.keyboard.press(' ');
      assert.equal(await page.$eval('#download-selected', (b) => b.textContent), 'Download the 1 selected entry as a ZIP');
      const name = await page.$eval('#entries tr[data-index="13104"] button', (b) => b.textContent);
      await page.keyboard.press('d');
      assert.deepEqual(await downloaded(name), preview);
      // Up a page, and back to the first row: focus stays on the table.
      await page.keyboard.press('PageUp');
      now = await current();
      assert.ok(now.focused && Number(now.index) < 13104, JSON.stringify(now));
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowDown');
      now = await current();
      assert.ok(now.focused && now.rowIndex === '3', JSON.stringify(now));
    });

    test('a ZIP of what the filter shows, one of the rows selected, and the listing as CSV', async () => {
      const { folder: samples, volumeName } = sample(32);
      await openInPage(join(samples, 'resource.map'), join(samples, volumeName));
      const { out } = programSaves(32, work);
      const { rows } = await allRows();
      const nameOf = new Map(rows.map((cells) => [Number(cells[0]) - 1, cells[7]]));
      const saved = (n) => new Uint8Array(readFileSync(join(out, n)));
      // Filtered by the first entry's type: the ZIP holds what is shown.
      const word = rows[0][1].split(' ')[0].toLowerCase();
      await page.type('#search', word);
      await page.waitForFunction(() => document.querySelector('#shown').textContent.includes(' of '));
      const shown = await page.evaluate(() => Array.from(globalThis.ploxenPage.state.rows).filter((r) => r >= 0));
      assert.ok(shown.length > 0 && shown.length < rows.length);
      assert.match(await page.$eval('#download-all', (b) => b.textContent), new RegExp(`^Download the ${shown.length} `));
      await page.click('#download-all');
      const filtered = unzipSync(await downloaded('resource-shown.zip'));
      assert.deepEqual(Object.keys(filtered).sort(), shown.map((i) => nameOf.get(i)).sort());
      for (const [n, bytes] of Object.entries(filtered)) assert.deepEqual(bytes, saved(n), n);
      // Two rows picked with Ctrl-click, the filter cleared: the ZIP holds those two.
      await page.$eval('#search', (search) => {
        search.value = '';
        search.dispatchEvent(new Event('input'));
      });
      await page.waitForFunction(() => !document.querySelector('#shown').textContent.includes(' of '));
      for (const index of [0, 2]) {
        await page.keyboard.down('Control');
        await page.click(`#entries tbody tr[data-index="${index}"] td.num`);
        await page.keyboard.up('Control');
      }
      await page.click('#download-selected');
      const selected = unzipSync(await downloaded('resource-selected.zip'));
      assert.deepEqual(Object.keys(selected).sort(), [nameOf.get(0), nameOf.get(2)].sort());
      // The listing: a header and one line per entry, quoted where a field must be.
      await page.click('#save-listing');
      const lines = new TextDecoder().decode(await downloaded('resource.csv')).split('\r\n');
      assert.equal(lines[0], 'entry,type,id,offset,packed,unpacked,state');
      assert.equal(lines.length, rows.length + 2);
      assert.equal(lines.at(-1), '');
      const first = lines[1].split(',');
      assert.deepEqual(first.slice(0, 6), [rows[0][0], rows[0][1], rows[0][2], rows[0][3], rows[0][4], rows[0][5]]);
    });

    test('a picture, a sound, a text and a MIDI file inside entries are shown as themselves', async () => {
      // A 2 by 3 PNG, a short WAV, a text packed with implode, a MIDI header.
      const png = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAIAAAA2iEnWAAAAEUlEQVR4nGP4z8AARGACTgMAPtYF+1iCz0YAAAAASUVORK5CYII='),
        (ch) => ch.charCodeAt(0));
      const samples = 8000;
      const wav = new Uint8Array(44 + samples);
      const w = new DataView(wav.buffer);
      const ascii = (at, text) => [...text].forEach((ch, i) => { wav[at + i] = ch.charCodeAt(0); });
      ascii(0, 'RIFF');
      w.setUint32(4, 36 + samples, true);
      ascii(8, 'WAVEfmt ');
      w.setUint32(16, 16, true);
      w.setUint16(20, 1, true);
      w.setUint16(22, 1, true);
      w.setUint32(24, 8000, true);
      w.setUint32(28, 8000, true);
      w.setUint16(32, 1, true);
      w.setUint16(34, 8, true);
      ascii(36, 'data');
      w.setUint32(40, samples, true);
      for (let i = 0; i < samples; ++i) wav[44 + i] = 128 + Math.round(60 * Math.sin(i / 5));
      const text = new TextEncoder().encode('Line one of a text entry.\r\nLine two, with a tab:\there.\n'.repeat(40));
      const midi = new Uint8Array([...new TextEncoder().encode('MThd'), 0, 0, 0, 6, 0, 0, 0, 1, 0, 96]);
      const packed = ploxen.implode(text);
      const built = buildArchive([[png, png.length], [wav, wav.length], [packed, text.length], [midi, midi.length]]);
      const inside = join(folder, 'inside');
      mkdirSync(inside, { recursive: true });
      writeFileSync(join(inside, 'resource.map'), built.map);
      writeFileSync(join(inside, 'data.000'), built.volume);
      await openInPage(join(inside, 'resource.map'), join(inside, 'data.000'));
      const show = async (index) => {
        await page.evaluate(() => { document.querySelector('#preview-title').textContent = ''; });
        await page.click(`#entries tbody tr[data-index="${index}"] td.num`);
        await page.waitForFunction((i) => document.querySelector('#preview-title').textContent.startsWith(`Entry ${i + 1}:`),
          {}, index);
      };
      await show(0);
      await page.waitForFunction(() => document.querySelector('#preview-media img')?.complete
        && document.querySelector('#preview-media img').naturalWidth > 0);
      assert.deepEqual(await page.$eval('#preview-media img', (img) => [img.naturalWidth, img.naturalHeight]), [2, 3]);
      await show(1);
      await page.waitForFunction(() => document.querySelector('#preview-media audio')?.readyState >= 1);
      assert.ok(Math.abs(await page.$eval('#preview-media audio', (a) => a.duration) - 1) < 0.01);
      await show(2);
      assert.equal(await page.$eval('#preview-text', (pre) => pre.textContent), new TextDecoder().decode(text));
      assert.equal(await page.$$eval('#preview-media *', (all) => all.length), 0);
      await show(3);
      assert.match(await page.$eval('#preview-media', (m) => m.textContent), /^A MIDI file: browsers don't play one/);
      // The type header does not hide what is inside.
      await page.click('#with-header');
      await page.waitForFunction(() => document.querySelector('#preview-facts').textContent.includes('type header'));
      await show(0);
      await page.waitForFunction(() => document.querySelector('#preview-media img')?.naturalWidth === 2);
      await page.click('#with-header');
    });

    test('one archive at a time: the last selection wins, one with no map keeps it, volumes complete a map, a chosen map takes its own volume', async () => {
      const g1 = sample(1);
      const g32 = sample(32);
      // Two selections in a row: only the second's archive is shown.
      await (await page.$('#pick-files')).uploadFile(join(folder, 'largest', 'resource.map'),
        join(folder, 'largest', 'resource.000'));
      await (await page.$('#pick-files')).uploadFile(join(g32.folder, 'resource.map'), join(g32.folder, g32.volumeName));
      await listed();
      await pause(300);
      assert.match(await page.$eval('#summary', (p) => p.textContent), /^resource\.map: map format 32, .* volume reszeb\.000/);
      assert.equal(await page.$eval('#notes', (list) => list.children.length), 0);

      // A volume alone, or a stray file, with a complete archive shown: said,
      // and the archive stays.
      const rowsBefore = await page.$$eval('#entries tbody tr', (rows) => rows.length);
      for (const stray of [join(g1.folder, g1.volumeName), join(folder, 'notes.txt')]) {
        writeFileSync(join(folder, 'notes.txt'), 'a text file\n');
        await (await page.$('#pick-files')).uploadFile(stray);
        await page.waitForFunction(() => document.querySelector('#archive-error').textContent
          === 'No map among these files: the archive shown stays open.');
        assert.equal(await page.$eval('#archive-view', (v) => v.classList.contains('hidden')), false);
        assert.match(await page.$eval('#summary', (p) => p.textContent), /volume reszeb\.000/);
        assert.equal(await page.$$eval('#entries tbody tr', (rows) => rows.length), rowsBefore);
      }

      // A map alone, then its volume: the two make the archive.
      await openInPage(join(g1.folder, 'resource.map'));
      assert.match(await page.$eval('#notes', (list) => list.textContent), /No volume among the files given/);
      await openInPage(join(g1.folder, g1.volumeName));
      assert.match(await page.$eval('#summary', (p) => p.textContent), /map format 1, volume format 1, DCL, volume resource\.000/);
      assert.equal(await page.$eval('#notes', (list) => list.children.length), 0);

      // Two archives at once: the pair that reads clean, and a chooser for another.
      await openInPage(join(g1.folder, 'resource.map'), join(g32.folder, g32.volumeName), join(g1.folder, g1.volumeName));
      assert.match(await page.$eval('#summary', (p) => p.textContent), /volume resource\.000/);
      assert.equal(await page.$eval('#chooser', (f) => f.classList.contains('hidden')), false);
      await page.select('#choose-volume', await page.$eval('#choose-volume', (s) => [...s.options]
        .find((o) => o.textContent === 'reszeb.000').value));
      await listed();
      assert.match(await page.$eval('#summary', (p) => p.textContent), /volume reszeb\.000/);

      // Two whole archives: a map chosen comes with its own volume, both ways.
      await openInPage(join(g1.folder, 'resource.map'), join(g1.folder, g1.volumeName),
        join(g32.folder, 'resource.map'), join(g32.folder, g32.volumeName));
      assert.match(await page.$eval('#summary', (p) => p.textContent), /map format 1, .*volume resource\.000/);
      for (const [format, volumeName] of [[32, 'reszeb\\.000'], [1, 'resource\\.000']]) {
        await page.select('#choose-map', await page.$eval('#choose-map', (s) => [...s.options]
          .find((o) => o.value !== s.value && o.textContent === 'resource.map').value));
        await listed();
        assert.match(await page.$eval('#summary', (p) => p.textContent),
          new RegExp(`map format ${format}, .*volume ${volumeName}`));
        assert.equal(await page.$eval('#notes', (list) => list.children.length), 0);
        // Its entries are the program's saved files.
        const { out } = programSaves(format, work);
        const name = await page.$eval('#entries tbody tr[data-index="1"] button', (b) => b.textContent);
        await page.click('#entries tbody tr[data-index="1"] button');
        assert.deepEqual(await downloaded(name), new Uint8Array(readFileSync(join(out, name))));
      }

      // A volume picked with nothing shown, then its map: the two make the archive.
      await page.reload();
      await (await page.$('#pick-files')).uploadFile(join(g32.folder, g32.volumeName));
      await page.waitForFunction(() => document.querySelector('#archive-error').textContent.startsWith('No map'));
      await openInPage(join(g32.folder, 'resource.map'));
      assert.match(await page.$eval('#summary', (p) => p.textContent), /map format 32, .*volume reszeb\.000/);
    });

    test('at 360 pixels nothing is wider than the window on either tab; the table keeps id, type, size and state', async () => {
      const { folder: samples, volumeName } = sample(32);
      // Long names, in a folder of long names.
      const long = join(folder, 'a-folder-with-a-rather-long-name-that-goes-on-and-on-and-on');
      mkdirSync(long, { recursive: true });
      const longMap = 'a-map-whose-name-is-much-longer-than-a-narrow-window-can-show.map';
      writeFileSync(join(long, longMap), readFileSync(join(samples, 'resource.map')));
      writeFileSync(join(long, volumeName), readFileSync(join(samples, volumeName)));
      await openInPage(join(long, longMap), join(long, volumeName));
      await page.setViewport({ width: 360, height: 740 });
      await pause(200);
      await page.click('#entries tbody tr[data-index="1"] td:nth-child(2)');
      await page.waitForFunction(() => document.querySelector('#preview-dump').textContent !== '');
      const fits = () => page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth);
      assert.ok(await fits(), String(await page.evaluate(() => document.documentElement.scrollWidth)));
      const headings = await page.$$eval('#entries thead th', (cells) => cells
        .filter((cell) => cell.getClientRects().length).map((cell) => cell.textContent));
      assert.deepEqual(headings, ['Type', 'Id', 'Unpacked', 'Stored or packed']);
      // The rest is on the preview, with the entry's download.
      assert.match(await page.$eval('#preview-facts', (p) => p.textContent), /in the volume, type \w+, id \d+, at volume offset/);
      assert.match(await page.$eval('#preview-download', (b) => b.textContent), /^Download /);
      // The packed-file tab, with an error said.
      await page.click('#tab-stream');
      await page.select('#stream-direction', 'pack');
      assert.ok(await fits(), String(await page.evaluate(() => document.documentElement.scrollWidth)));
      await page.select('#stream-direction', 'unpack');
      assert.ok(await fits());
      await page.click('#tab-archive');
      await page.setViewport({ width: 1100, height: 800 });
    });

    test('archives open with settings judged from each, the volume found under any name', async () => {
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
      const judged = join(folder, 'judged');
      mkdirSync(judged);
      writeFileSync(join(judged, 'resource.map'), map);
      writeFileSync(join(judged, 'data.000'), new Uint8Array(volume));
      writeFileSync(join(judged, 'readme.txt'), textLike(2000, 5));
      await openInPage(join(judged, 'resource.map'), join(judged, 'data.000'), join(judged, 'readme.txt'));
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

    if (chromium) {
      // Drops through the browser's own drag and drop, onto the page opened from disk.
      // Drops the files on an element of the page, the drop box unless said,
      // and waits until the page has had the drop event. A drag the browser
      // lost on its way (no drop event at all) is cancelled and made once
      // more: that is the browser's delivery, not the page's handling.
      async function dropOnPage(paths, on = '#drop') {
        const before = await page.evaluate(() => {
          if (globalThis.dropsSeen === undefined) {
            globalThis.dropsSeen = 0;
            document.addEventListener('drop', () => { globalThis.dropsSeen += 1; }, true);
          }
          return globalThis.dropsSeen;
        });
        const box = await (await page.$(on)).boundingBox();
        const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
        const data = { items: [], files: paths, dragOperationsMask: 1 };
        const session = await page.createCDPSession();
        try {
          for (let attempt = 1; ; ++attempt) {
            for (const type of ['dragEnter', 'dragOver', 'drop']) await session.send('Input.dispatchDragEvent', { type, ...at, data });
            try {
              await page.waitForFunction((seen) => globalThis.dropsSeen > seen, { timeout: 5000, polling: 50 }, before);
              return;
            } catch (error) {
              if (attempt === 2) throw new Error(`no drop event reached the page at ${on} (${at.x}, ${at.y}): ${error.message}`);
              await session.send('Input.dispatchDragEvent', { type: 'dragCancel', ...at, data }).catch(() => {});
            }
          }
        } finally {
          await session.detach();
        }
      }

      // Waits for the page to show what a drop should have led to, saying
      // what it shows instead when it does not.
      async function shows(what, predicate, arg) {
        try {
          await page.waitForFunction(predicate, { timeout: 30000, polling: 50 }, arg);
        } catch (error) {
          const [summary, problem, busy] = await page.evaluate(() => ['#summary', '#archive-error', '#busy']
            .map((selector) => document.querySelector(selector)?.textContent ?? '(none)'));
          throw new Error(`${what}: summary "${summary}", error "${problem}", busy "${busy}": ${error.message}`);
        }
      }

      test('files dropped from disk open; a folder the browser will not read is said', async () => {
        const { folder: samples, volumeName } = sample(1);
        await page.click('#tab-archive');
        await page.evaluate(() => { document.querySelector('#archive-error').textContent = ''; });
        await dropOnPage([join(samples, 'resource.map'), join(samples, volumeName)]);
        await listed();
        assert.match(await page.$eval('#summary', (p) => p.textContent), /map format 1, volume format 1, DCL, volume resource\.000/);
        assert.equal(await page.$eval('#archive-error', (p) => p.textContent), '');
        await dropOnPage([samples]);
        await shows('the dropped folder is said', () => document.querySelector('#archive-error').textContent !== '');
        assert.match(await page.$eval('#archive-error', (p) => p.textContent), /pick the folder with "Or a folder"/);
        assert.match(await page.$eval('#summary', (p) => p.textContent), /volume resource\.000/); // still shown
        // The whole page takes a drop: here, on the table of the archive shown.
        const g32 = sample(32);
        await page.evaluate(() => { document.querySelector('#archive-error').textContent = ''; });
        await dropOnPage([join(g32.folder, 'resource.map'), join(g32.folder, g32.volumeName)], '#table-wrap');
        await shows('the generation-32 sample opens', () => /volume reszeb\.000/.test(document.querySelector('#summary').textContent));
        await listed();
      });
    }
  });
}
