// The page: archives and packed files opened in the browser with the
// ploxen package. Files are read with the File API and never sent anywhere.
import {
  openArchive, explode, implode, lzsUnpack, lzsPack, defaultVolumeName, PloxenError, LARGEST_INPUT,
  Status,
} from '../../js/src/index.js';
import { Zip, ZipPassThrough } from 'fflate';

const $ = (id) => document.getElementById(id);
const hex = (n) => n.toString(16);
const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;

// ---- Tabs, as the ARIA pattern asks: arrows move, Enter or a click selects ----

const tabs = [...document.querySelectorAll('[role=tab]')];
function selectTab(tab) {
  for (const other of tabs) {
    const selected = other === tab;
    other.setAttribute('aria-selected', String(selected));
    other.tabIndex = selected ? 0 : -1;
    $(other.getAttribute('aria-controls')).classList.toggle('hidden', !selected);
  }
  tab.focus();
}
for (const tab of tabs) {
  tab.addEventListener('click', () => selectTab(tab));
  tab.addEventListener('keydown', (event) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (step) selectTab(tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length]);
  });
}

// ---- Files ----

function tooLarge(file) {
  return file.size > LARGEST_INPUT
    ? `${file.name} is ${(file.size / 2 ** 30).toFixed(2)} GiB; the page opens files of up to 1 GiB `
      + '(the command-line program has no such limit)'
    : null;
}

async function bytesOf(file) {
  return new Uint8Array(await file.arrayBuffer());
}

// `bytes`: a Uint8Array or a Blob.
function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The map is the file named *.map (resource.map first); every other file
// may be the volume, which the library judges: the generations' default
// names first, then names ending in three digits, then the rest, 16 at most.
const MOST_CANDIDATES = 16;
function chooseFiles(files) {
  const byName = new Map(files.map((file) => [file.name.toLowerCase(), file]));
  const maps = files.filter((file) => file.name.toLowerCase().endsWith('.map'));
  const map = byName.get('resource.map') ?? maps[0] ?? null;
  const rank = (file) => {
    const name = file.name.toLowerCase();
    if (name === defaultVolumeName(1) || name === defaultVolumeName(32)) return 0;
    return /\.\d{3}$/.test(name) ? 1 : 2;
  };
  const candidates = files.filter((file) => file !== map).sort((x, y) => rank(x) - rank(y))
    .slice(0, MOST_CANDIDATES);
  return { map, candidates };
}

// ---- The archive tab ----

const SETTINGS = ['map-format', 'volume-format', 'unpacking'];
// The settings the user changed for the archive shown; the others are
// judged from the archive, afresh for each new one.
const state = { files: null, archive: null, reads: [], overridden: new Set() };

function settings() {
  const chosen = (id) => (state.overridden.has(id) ? $(id).value : 'auto');
  const number = (value) => (value === 'auto' ? 'auto' : Number(value));
  return {
    mapFormat: number(chosen('map-format')),
    volumeFormat: number(chosen('volume-format')),
    unpacking: chosen('unpacking'),
  };
}

// The controls show the settings in use: judged, or as the user set them.
function showSettings(layout) {
  const shown = { 'map-format': String(layout.mapFormat), 'volume-format': String(layout.volumeFormat),
    unpacking: layout.unpacking };
  for (const id of SETTINGS) if (!state.overridden.has(id)) $(id).value = shown[id];
}

function showError(text) {
  $('archive-error').textContent = text;
}

async function openFiles(files) {
  showError('');
  const { map, candidates } = chooseFiles(files);
  if (!map) {
    showError('No map among these files: the map is the small file named like resource.map.');
    return;
  }
  const problem = [map, ...candidates].map((file) => tooLarge(file)).find(Boolean);
  if (problem) {
    showError(problem);
    return;
  }
  state.overridden.clear();
  state.files = { map, candidates, mapBytes: await bytesOf(map) };
  await showArchive();
}

async function showArchive() {
  state.archive?.close();
  state.archive = null;
  let archive;
  try {
    // Every candidate is read at each opening, so that their bytes are
    // held once, in the module's memory, not also here.
    const volumes = await Promise.all(state.files.candidates.map(async (file) => ({
      name: file.name, bytes: await bytesOf(file),
    })));
    archive = openArchive(state.files.mapBytes, volumes.length ? volumes : null, settings());
    state.volumeName = archive.judgement?.volumeName ?? null;
  } catch (error) {
    showError(error instanceof PloxenError || error instanceof RangeError ? error.message : String(error));
    return;
  }
  state.archive = archive;
  $('archive-view').classList.remove('hidden');
  const { layout } = archive;
  showSettings(layout);
  const judged = archive.judgement && state.overridden.size < SETTINGS.length;
  const summary = $('summary');
  summary.replaceChildren(`${state.files.map.name}: map format ${layout.mapFormat}, volume format `
    + `${layout.volumeFormat}, ${layout.unpacking.toUpperCase()}, volume `
    + (state.volumeName ? `${state.volumeName} (${layout.volumeSize} bytes)` : 'not given: entries list but cannot be read')
    + (judged ? ' — judged from the archive' : '') + `; ${count(archive.directories.length, 'directory', 'directories')}, `
    + `${count(archive.entryCount, 'entry', 'entries')}. `);
  if (judged) {
    const change = document.createElement('button');
    change.textContent = 'change';
    change.addEventListener('click', () => $('map-format').focus());
    summary.append(change);
  }
  fillTypeFilter(archive);
  state.reads = [];
  $('entries').tBodies[0].replaceChildren();
  $('notes').replaceChildren();
  // A file judged not to be a map can list millions of entries: the
  // judgement comes first, and the listing only when asked for.
  const notAMap = archive.hints().find((hint) => hint.kind === 'not-a-map');
  if (notAMap) {
    const button = document.createElement('button');
    button.textContent = `List its ${count(archive.entryCount, 'entry', 'entries')} anyway`;
    button.addEventListener('click', () => listEntries(archive));
    showNotes(archive, button);
    return;
  }
  await listEntries(archive);
}

// The table is drawn once every entry was read: redrawn at each step of
// the progress bar, a large one would cost more than the reading.
async function listEntries(archive) {
  if (await readEveryEntry(archive)) showNotes(archive);
}

function fillTypeFilter(archive) {
  const select = $('type-filter');
  const chosen = select.value;
  select.length = 1;
  for (const directory of archive.directories) {
    const option = new Option(`${directory.typeName ?? `type ${hex(directory.type)}`} (${directory.entryCount})`,
      String(directory.type));
    select.add(option);
  }
  select.value = [...select.options].some((o) => o.value === chosen) ? chosen : '';
}

function packing(read, layout) {
  if (!read) return '';
  if (!read.decoded) return 'stored';
  return `packed (${layout.unpacking.toUpperCase()})`;
}

function renderTable() {
  const archive = state.archive;
  const body = $('entries').tBodies[0];
  body.replaceChildren();
  const filter = $('type-filter').value;
  let directory = -1;
  for (const entry of archive.entries) {
    if (filter !== '' && String(entry.type) !== filter) continue;
    if (entry.directory !== directory) {
      // Each directory opens with a row of its own, as in the program's listing.
      directory = entry.directory;
      const d = archive.directories[directory];
      const heading = document.createElement('th');
      heading.colSpan = 8;
      heading.scope = 'rowgroup';
      heading.textContent = `${d.typeName ?? 'unknown'} (type ${d.type}): directory at map byte 0x${hex(d.offset)}, `
        + `${d.length} bytes, ${count(d.entryCount, 'entry', 'entries')}`
        + (d.holeBytes ? `, ${d.holeBytes} bytes that hold no whole entry` : '');
      const headingRow = body.insertRow();
      headingRow.className = 'directory';
      headingRow.append(heading);
    }
    const read = state.reads[entry.index];
    const row = body.insertRow();
    row.dataset.index = entry.index;
    const cells = [
      [String(entry.index + 1), 'num'],
      [entry.typeName ?? `type ${hex(entry.type)}`, ''],
      [String(entry.id), 'num'],
      [hex(entry.offset), 'num'],
      [read && read.status !== Status.NO_VOLUME ? String(read.packedSize) : '', 'num'],
      [read && read.status !== Status.NO_VOLUME ? String(read.unpackedSize) : '', 'num'],
    ];
    for (const [text, kind] of cells) {
      const cell = row.insertCell();
      cell.textContent = text;
      if (kind) cell.className = kind;
    }
    const stateCell = row.insertCell();
    stateCell.className = 'state';
    stateCell.textContent = read ? packing(read, archive.layout) + (read.ok ? '' : `, ${read.statusText}`) : '';
    if (read?.damaged) row.classList.add('damaged');
    const cell = row.insertCell();
    const button = document.createElement('button');
    button.textContent = entry.fileName;
    button.setAttribute('aria-label', `Download ${entry.fileName}${read?.damaged ? ' (damaged)' : ''}`);
    button.disabled = read?.status === Status.NO_VOLUME;
    button.addEventListener('click', () => downloadEntry(entry));
    cell.append(button);
  }
}

// For long loops: a pause that lets the page redraw, and the progress bar
// move, about every 50 ms.
function breather() {
  let last = performance.now();
  return async () => {
    if (performance.now() - last < 50) return;
    await new Promise((resolve) => setTimeout(resolve));
    last = performance.now();
  };
}

// Reads every entry once, for the sizes, the damage marks and the hints
// that judge by what entries hold; the bytes are read again on download.
// False when another opening took the archive's place meanwhile.
async function readEveryEntry(archive) {
  const progress = $('progress');
  const total = archive.entryCount;
  progress.classList.toggle('hidden', total < 200);
  const breathe = breather();
  for (const entry of archive.entries) {
    if (archive !== state.archive) return false;
    const read = archive.read(entry);
    state.reads[entry.index] = { ...read, bytes: undefined };
    progress.value = (entry.index + 1) / total;
    await breathe();
  }
  progress.classList.add('hidden');
  renderTable();
  return true;
}

// The hints and what the reading found; `action`, a control to show with the first note.
function showNotes(archive, action = null) {
  const list = $('notes');
  list.replaceChildren();
  const damaged = state.reads.filter((read) => read?.damaged).length;
  const notes = archive.hints().map((hint) => [hint.text, 'warn']);
  if (damaged) {
    notes.push([`${count(damaged, 'entry', 'entries')} did not read cleanly: marked in the table; `
      + 'their bytes can still be downloaded.', 'warn']);
  }
  if (!state.volumeName) notes.push(['No volume among the files given: add it to read the entries.', 'warn']);
  else if (archive.judgement && archive.judgement.verdict !== 'clean' && state.files.candidates.length > 1) {
    notes.push([`Of the files given, ${state.volumeName} reads best as the volume, and still badly.`, 'warn']);
  }
  for (const [text, kind] of notes) {
    const item = document.createElement('li');
    item.textContent = text;
    item.className = kind;
    list.append(item);
  }
  if (action) list.firstElementChild?.append(' ', action);
}

const ZEROS = new Uint8Array(1 << 20);

// An entry as the program saves it: what was produced, then zeros up to
// the size its header gives (a damaged entry's rest), as pieces that share
// one block of zeros.
function entryPieces(entry) {
  const read = state.archive.read(entry, { withHeader: $('with-header').checked });
  const pieces = [read.bytes];
  if (read.status === Status.NO_VOLUME || read.status === Status.NO_MEMORY) return pieces;
  for (let left = read.unpackedSize - read.produced; left > 0; left -= ZEROS.length) {
    pieces.push(ZEROS.subarray(0, Math.min(left, ZEROS.length)));
  }
  return pieces;
}

function downloadEntry(entry) {
  download(new Blob(entryPieces(entry)), entry.fileName);
}

// A name met twice gets "-2", "-3"... before its extension.
function uniqueName(name, used) {
  if (!used.has(name)) {
    used.add(name);
    return name;
  }
  const dot = name.lastIndexOf('.');
  const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
  for (let n = 2; ; ++n) {
    const candidate = `${stem}-${n}${extension}`;
    if (!used.has(candidate)) {
      used.add(candidate);
      return candidate;
    }
  }
}

async function downloadAll() {
  const archive = state.archive;
  if (!archive) return;
  const progress = $('progress');
  progress.classList.remove('hidden');
  const button = $('download-all');
  button.disabled = true;
  try {
    const parts = [];
    const zip = new Zip((error, chunk) => {
      if (error) throw error;
      parts.push(chunk);
    });
    const used = new Set();
    const breathe = breather();
    for (const entry of archive.entries) {
      // Entries are stored as they are: they are mostly packed already.
      const file = new ZipPassThrough(uniqueName(entry.fileName, used));
      zip.add(file);
      const pieces = entryPieces(entry);
      pieces.forEach((piece, i) => file.push(piece, i === pieces.length - 1));
      progress.value = (entry.index + 1) / archive.entries.length;
      await breathe();
    }
    zip.end();
    const base = state.files.map.name.replace(/\.[^.]*$/, '') || 'archive';
    download(new Blob(parts, { type: 'application/zip' }), `${base}.zip`);
  } finally {
    button.disabled = false;
    progress.classList.add('hidden');
  }
}

// Folders arrive as entries to walk; files as they are.
async function droppedFiles(items) {
  const files = [];
  const walk = async (entry) => {
    if (entry.isFile) files.push(await new Promise((resolve, reject) => entry.file(resolve, reject)));
    else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (!batch.length) break;
        for (const child of batch) await walk(child);
      }
    }
  };
  for (const entry of [...items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean)) await walk(entry);
  return files;
}

const drop = $('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', async (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const files = event.dataTransfer.items?.length ? await droppedFiles(event.dataTransfer.items)
    : [...event.dataTransfer.files];
  await openFiles(files);
});
$('pick-files').addEventListener('change', (event) => openFiles([...event.target.files]));
$('pick-folder').addEventListener('change', (event) => openFiles([...event.target.files]));
for (const id of SETTINGS) {
  $(id).addEventListener('change', () => {
    state.overridden.add(id);
    if (state.files) showArchive();
  });
}
$('type-filter').addEventListener('change', renderTable);
$('download-all').addEventListener('click', downloadAll);

// ---- The packed-file tab ----

const OUTPUT_NAMES = { explode: '.out', 'lzs-unpack': '.out', implode: '.imp', 'lzs-pack': '.lzs' };

async function runStream() {
  const result = $('stream-result');
  result.className = '';
  const file = $('stream-file').files[0];
  if (!file) {
    result.textContent = 'Choose a file first.';
    return;
  }
  const problem = tooLarge(file);
  if (problem) {
    result.className = 'error';
    result.textContent = problem;
    return;
  }
  const mode = $('stream-mode').value;
  const offset = Number($('stream-offset').value || 0);
  const all = await bytesOf(file);
  if (!Number.isInteger(offset) || offset < 0 || offset > all.length) {
    result.className = 'error';
    result.textContent = `The file holds ${all.length} bytes: the start must be a byte from 0 to ${all.length}.`;
    return;
  }
  const input = all.subarray(offset);
  const level = Number($('stream-level').value);
  const name = file.name + OUTPUT_NAMES[mode];
  try {
    const output = {
      explode: () => explode(input),
      'lzs-unpack': () => lzsUnpack(input),
      implode: () => implode(input, {
        level, literals: $('stream-literals').value, dictionary: Number($('stream-dictionary').value),
      }),
      'lzs-pack': () => lzsPack(input, { level }),
    }[mode]();
    result.textContent = `${input.length} bytes became ${output.length}: saved as ${name}.`;
    download(output, name);
  } catch (error) {
    if (!(error instanceof PloxenError)) throw error;
    result.className = 'error';
    const kept = error.produced.length;
    result.textContent = `${error.message}. ${kept} bytes came out before it${kept ? `: saved as ${name}` : ''}.`;
    if (kept) download(error.produced, name);
  }
}
$('stream-run').addEventListener('click', runStream);

// For the tests and the curious: the page's state, read-only.
globalThis.ploxenPage = { state };
