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
const page = readFileSync(join(here, 'src', 'page.html'), 'utf8').replace('/*WORKER SCRIPT*/', () => worker)
  .replace('/*PAGE SCRIPT*/', () => script);
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);
console.log(`${output}: ${page.length} bytes, ${gzipSync(page, { level: 9 }).length} gzipped`);
