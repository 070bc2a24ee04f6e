// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const packageFolder = join(dirname(fileURLToPath(import.meta.url)), '..');
const typescript = join(packageFolder, 'node_modules', 'typescript', 'bin', 'tsc');

// What a user does: the tarball `npm pack` makes, installed into an empty
// project with no network, imported by name, and its types checked.
test('npm pack makes a tarball that installs offline into an empty project and works there', () => {
  const work = mkdtempSync(join(tmpdir(), 'ploxen-pack-'));
  try {
    const npm = (args, cwd) => execFileSync('npm', args, { cwd, encoding: 'utf8', env: { ...process.env, npm_config_offline: 'true' } });
    npm(['pack', '--silent', '--pack-destination', work], packageFolder);
    const [tarball] = readdirSync(work).filter((name) => name.endsWith('.tgz'));
    assert.ok(tarball, 'a tarball');
    const project = join(work, 'project');
    execFileSync('mkdir', [project]);
    writeFileSync(join(project, 'package.json'), '{"name": "uses-ploxen", "private": true, "type": "module"}\n');
    npm(['install', '--offline', '--no-audit', '--no-fund', join(work, tarball)], project);
    writeFileSync(join(project, 'use.mjs'), `
      import { explode, implode, openArchive, ExplodeStream, version } from 'ploxen';
      const data = new TextEncoder().encode('ploxen '.repeat(500));
      const back = explode(implode(data, { level: 9, literals: 'coded' }));
      if (back.length !== data.length || back.some((b, i) => b !== data[i])) throw new Error('round trip');
      if (typeof ExplodeStream !== 'function' || typeof openArchive !== 'function') throw new Error('exports');
      console.log(version);
    `);
    // The library inside says the package's version: both come from the project's one number.
    const projectVersion = readFileSync(join(packageFolder, '..', 'CMakeLists.txt'), 'utf8')
      .match(/project\(ploxen VERSION (\d+\.\d+\.\d+)/)[1];
    assert.equal(JSON.parse(readFileSync(join(packageFolder, 'package.json'), 'utf8')).version, projectVersion);
    assert.equal(execFileSync(process.execPath, ['use.mjs'], { cwd: project, encoding: 'utf8' }), `${projectVersion}\n`);
    const files = execFileSync('tar', ['-tzf', join(work, tarball)], { encoding: 'utf8' }).split('\n');
    assert.ok(files.includes('package/src/wasm.js') && files.includes('package/src/index.d.ts'), files.join(' '));
    assert.ok(!files.some((name) => name.includes('/test/')));
    // The licence and the notices of the C library parts the module holds.
    const shipped = (name) => execFileSync('tar', ['-xzOf', join(work, tarball), `package/${name}`], { encoding: 'utf8' });
    assert.equal(shipped('LICENSE'), readFileSync(join(packageFolder, '..', 'LICENSE'), 'utf8'));
    assert.equal(shipped('THIRD-PARTY.txt'), readFileSync(join(packageFolder, '..', 'doc', 'third-party.txt'), 'utf8'));
    assert.equal(JSON.parse(shipped('package.json')).license, 'MIT');
    // CI requires the check; elsewhere it runs once `npm ci` brought TypeScript.
    assert.ok(existsSync(typescript) || process.env.PLOXEN_REQUIRE_JS !== '1', 'TypeScript: run npm ci in js/');
    if (existsSync(typescript)) {
      writeFileSync(join(project, 'use.ts'), `
        import { explode, implode, openArchive, type Hint, type EntryRead } from 'ploxen';
        const packed: Uint8Array = implode(new Uint8Array(10), { level: 9, literals: 'coded', dictionary: 1024 });
        const bytes: Uint8Array = explode(packed, { sizeHint: 10 });
        const archive = openArchive(bytes, null, { mapFormat: 32, unpacking: 'lzs' });
        const read: EntryRead = archive.read(0, { withHeader: true });
        const hints: Hint[] = archive.hints();
        console.log(read.status, hints.length, archive.layout.entryLength);
      `);
      execFileSync(process.execPath, [typescript, '--noEmit', '--strict', '--module', 'nodenext', '--moduleResolution',
        'nodenext', '--target', 'es2022', 'use.ts'], { cwd: project, encoding: 'utf8' });
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
