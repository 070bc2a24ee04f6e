// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Builds the page into one HTML file, its script, the ZIP library and the
// WebAssembly module inlined, so that it works from any static host and
// when opened straight from disk.
//   node build.mjs [output file]   (default: ../build-web/ploxen.html; needs js/src/wasm.js)
import { build } from 'esbuild';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const output = resolve(process.argv[2] ?? join(here, '..', 'build-web', 'ploxen.html'));

// Two scripts: the page's, which draws, and the worker's, which holds the
// package (and its module) and does the work; the page starts its worker
// from the worker's text, which it finds in the page.
async function bundled(entry) {
  const bundle = await build({
    entryPoints: [join(here, 'src', entry)],
    bundle: true,
    format: 'iife',
    target: 'es2022',
    minify: true,
    write: false,
    legalComments: 'inline',
  });
  return bundle.outputFiles[0].text.replaceAll('</script', '<\\/script');
}
const [script, worker] = await Promise.all([bundled('main.js'), bundled('worker.js')]);
// The footer: the version, the licence and the notices of the work of
// others the page holds (its ZIP library, the C library parts in the
// module), as the npm package ships them.
const escaped = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
const fromPackage = (name) => readFileSync(join(here, '..', 'js', name), 'utf8');
const { version } = JSON.parse(fromPackage('package.json'));
const page = readFileSync(join(here, 'src', 'page.html'), 'utf8')
  .replace('/*VERSION*/', () => escaped(version))
  .replace('/*LICENCE*/', () => escaped(fromPackage('LICENSE').trim()))
  .replace('/*NOTICES*/', () => escaped(fromPackage('THIRD-PARTY.txt').trim()))
  .replace('/*WORKER SCRIPT*/', () => worker)
  .replace('/*PAGE SCRIPT*/', () => script);
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);
console.log(`${output}: ${page.length} bytes, ${gzipSync(page, { level: 9 }).length} gzipped`);
