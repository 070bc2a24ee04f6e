// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The page: archives and packed files opened in the browser with the
// ploxen package. Files are read with the File API and never sent anywhere.
// This script only draws: the reading, judging, unpacking, packing and
// zipping run in a worker made from the page's own inlined code.
import { Status } from '../../js/src/errors.js';
import { count, stateText, READ, DAMAGED } from './words.js';
import { hexDump } from './hexdump.js';
import { drawTable, scrollToTop, scrollToRow, rowsInSight } from './table.js';
import { droppedFiles } from './drop.js';

const $ = (id) => document.getElementById(id);
const hex = (n) => n.toString(16);

// ---- Workers, from the worker script inlined in the page ----

const workerUrl = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));

// A worker for one job; `onMessage` hears it until it is ended.
function startWorker(onMessage) {
  const worker = new Worker(workerUrl);
  worker.onmessage = (event) => onMessage(event.data);
  worker.onerror = (event) => onMessage({ op: 'failed', message: event.message || 'the worker stopped' });
  return worker;
}

// ---- Tabs, as the ARIA pattern asks: arrows move, Enter or a click selects ----

// ---- What the page remembers: the type-header switch and the last tab ----
// Kept in the browser's local storage, and nothing else; a browser that
// keeps none (some do not for pages on disk) starts from the defaults.

const REMEMBERED = 'ploxen-page';
function remembered() {
  try {
    return JSON.parse(localStorage.getItem(REMEMBERED)) ?? {};
  } catch {
    return {};
  }
}
function remember(change) {
  try {
    localStorage.setItem(REMEMBERED, JSON.stringify({ ...remembered(), ...change }));
  } catch {
    // Nothing kept: the page works the same.
  }
}

const tabs = [...document.querySelectorAll('[role=tab]')];
function selectTab(tab, focus = true) {
  for (const other of tabs) {
    const selected = other === tab;
    other.setAttribute('aria-selected', String(selected));
    other.tabIndex = selected ? 0 : -1;
    $(other.getAttribute('aria-controls')).classList.toggle('hidden', !selected);
  }
  remember({ tab: tab.id });
  if (focus) tab.focus();
}
for (const tab of tabs) {
  tab.addEventListener('click', () => selectTab(tab));
  tab.addEventListener('keydown', (event) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (step) selectTab(tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length]);
  });
}

// `blob` saved under `name` by the browser.
function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function showBusy(prefix, text, fraction) {
  $(`${prefix}busy`).classList.toggle('hidden', text === null);
  if (text === null) return;
  $(`${prefix}busy-text`).textContent = text;
  const progress = $(`${prefix}progress`);
  if (fraction === null) progress.removeAttribute('value');
  else progress.value = fraction;
}

// ---- The archive tab ----

const SETTINGS = ['map-format', 'volume-format', 'unpacking'];

// What the page shows: one archive at a time, and at most one selection
// being opened beside it. `selection` counts the selections.
const state = {
  selection: 0,
  worker: null,
  files: null, // [{file, path}]
  held: null, // a map held without its volume, which a next selection may complete
  heldVolumes: null, // files picked with no map and nothing shown, which a next map may take
  pending: null, // the worker opening a new selection while the shown archive stays
  choice: null, // the map and volume the user took instead of the judged pair
  overridden: new Set(), // the settings the user changed for the archive shown
  opened: null, // what the worker said of the archive
  columns: null, // the entries, as columns
  rows: null, // the view: entry indexes, and -1 - d for directory d's heading
  shown: 0,
  readCount: 0,
  sort: { key: 'number', descending: false },
  selected: -1, // the entry previewed
  current: 0, // the view row the keyboard is on
  picked: new Set(), // the entries selected for a ZIP
  anchor: -1, // the view row a Shift-click selects from
  job: null, // what the worker is busy with: 'open', 'list', 'zip', 'csv', or null
};

function settings() {
  const chosen = (id) => (state.overridden.has(id) ? $(id).value : 'auto');
  const number = (value) => (value === 'auto' ? 'auto' : Number(value));
  return {
    mapFormat: number(chosen('map-format')),
    volumeFormat: number(chosen('volume-format')),
    unpacking: chosen('unpacking'),
  };
}

function showError(text) {
  $('archive-error').textContent = text;
}

// Empties the view: nothing of an older selection stays on screen.
function clearView() {
  state.worker?.terminate();
  state.worker = null;
  state.pending?.terminate();
  state.pending = null;
  state.opened = null;
  state.columns = null;
  state.rows = null;
  state.selected = -1;
  state.current = 0;
  state.picked = new Set();
  state.anchor = -1;
  state.job = null;
  $('archive-view').classList.add('hidden');
  $('chooser').classList.add('hidden');
  $('entries').tBodies[0].replaceChildren();
  $('notes').replaceChildren();
  $('preview').classList.add('hidden');
  showBusy('', null);
}

// A new selection of files: the last one wins. One that holds no map
// leaves the archive shown as it is, unless it completes it (the volume of
// a map shown alone); picked before any map, it waits for the next map.
function openFiles(files) {
  showError('');
  if (!files.length) return;
  const hasMap = files.some(({ file }) => file.name.toLowerCase().endsWith('.map'));
  const held = !hasMap && state.held && !state.opened?.volumeName ? state.held : null;
  if (!hasMap && !held) {
    if (!state.opened) state.heldVolumes = files;
    showError(state.opened ? 'No map among these files: the archive shown stays open.'
      : 'No map among these files yet: pick the map (the small file named like resource.map) to read them with.');
    return;
  }
  state.overridden.clear();
  state.choice = null;
  const waiting = hasMap && state.heldVolumes ? state.heldVolumes : [];
  state.files = held ? [held, ...files] : [...files, ...waiting];
  state.held = null;
  state.heldVolumes = null;
  openArchive();
}

// Opens the selection's archive in a worker of its own; the archive shown
// stays until the new one has opened, and stays if it is refused.
function openArchive() {
  state.pending?.terminate();
  ++state.selection;
  if (!state.opened) state.job = 'open';
  showBusy('', 'Reading and judging the files…', null);
  // A worker is heard while it is the one opening or the one shown: an
  // ended one's last messages are not.
  const worker = startWorker((message) => {
    if (worker === state.pending) openingHeard(worker, message);
    else if (worker === state.worker) heard(message);
  });
  state.pending = worker;
  worker.postMessage({ op: 'open', files: state.files, held: null, choice: state.choice, settings: settings() });
}

// A message of the worker opening a selection: opened, it takes the view;
// refused or failed, the archive shown stays.
function openingHeard(worker, message) {
  state.pending = null;
  if (message.op === 'opened') {
    const files = state.files;
    clearView();
    state.files = files;
    state.worker = worker;
    opened(message);
    return;
  }
  worker.terminate();
  if (state.job === 'open') state.job = null;
  if (!state.job) showBusy('', null);
  showError(state.opened ? `${message.message} The archive shown stays open.` : message.message);
  if (!state.opened) clearView();
}

// A message of the shown selection's worker.
function heard(message) {
  switch (message.op) {
    case 'failed':
      if (state.job === 'open') clearView();
      state.job = null;
      showBusy('', null);
      showError(message.message);
      break;
    case 'opened':
      opened(message);
      break;
    case 'progress':
      showBusy('', `${message.what}: ${message.done} of ${count(message.of, 'entry', 'entries')}…`,
        message.done / message.of);
      break;
    case 'entries':
      state.columns = {
        ...message.columns,
        packed: new Uint32Array(message.columns.type.length),
        unpacked: new Uint32Array(message.columns.type.length),
        status: new Uint8Array(message.columns.type.length),
        flags: new Uint8Array(message.columns.type.length),
      };
      state.readCount = 0;
      askView();
      break;
    case 'reads':
      readsCame(message);
      break;
    case 'listed':
      state.job = null;
      showBusy('', null);
      showNotes(message.hints);
      break;
    case 'view':
      state.rows = message.rows;
      state.shown = message.shown;
      state.current = 0;
      state.anchor = -1;
      $('shown').textContent = `${state.shown === state.opened.entryCount ? '' : `${state.shown} of `}`
        + `${count(state.opened.entryCount, 'entry', 'entries')} shown`;
      showExportControls();
      redraw(true);
      break;
    case 'preview':
      showPreview(message);
      break;
    case 'file':
      if (state.job === 'zip' || state.job === 'csv') {
        state.job = null;
        showBusy('', null);
        $('download-all').disabled = false;
      }
      download(message.blob, message.name);
      break;
    case 'cancelled':
      cancelled();
      break;
    default:
      break;
  }
}

function opened(message) {
  state.opened = message;
  state.job = null;
  showBusy('', null);
  if (!message.volumeName) state.held = state.files[message.map];
  $('archive-view').classList.remove('hidden');
  const { layout } = message;
  const shown = { 'map-format': String(layout.mapFormat), 'volume-format': String(layout.volumeFormat),
    unpacking: layout.unpacking };
  for (const id of SETTINGS) if (!state.overridden.has(id)) $(id).value = shown[id];
  showChooser(message);
  const judged = message.judged && state.overridden.size < SETTINGS.length;
  const summary = $('summary');
  summary.replaceChildren(`${message.paths[message.map]}: map format ${layout.mapFormat}, volume format `
    + `${layout.volumeFormat}, ${layout.unpacking.toUpperCase()}, volume `
    + (message.volumeName ? `${message.volumeName} (${count(layout.volumeSize, 'byte', 'bytes')})`
      : 'not given: entries list but cannot be read')
    + (judged ? ' — judged from the archive' : '')
    + `; ${count(message.directories.length, 'directory', 'directories')}, `
    + `${count(message.entryCount, 'entry', 'entries')}. `);
  if (judged) {
    const change = document.createElement('button');
    change.textContent = 'change';
    change.addEventListener('click', () => $('map-format').focus());
    summary.append(change);
  }
  $('search').value = '';
  state.sort = { key: 'number', descending: false };
  showSort();
  $('shown').textContent = '';
  scrollToTop();
  // A file judged not to be a map can list millions of entries: the
  // judgement comes first, and the listing only when asked for.
  if (message.hints.some((hint) => hint.kind === 'not-a-map')) {
    showNotes(message.hints, listAnywayButton());
    return;
  }
  showNotes(message.hints);
  listEntries();
}

// The control that lists a file judged to be no map all the same.
function listAnywayButton() {
  const button = document.createElement('button');
  button.textContent = `List its ${count(state.opened.entryCount, 'entry', 'entries')} anyway`;
  button.addEventListener('click', () => {
    button.disabled = true;
    listEntries();
  });
  return button;
}

function listEntries() {
  state.job = 'list';
  showBusy('', `Listing ${count(state.opened.entryCount, 'entry', 'entries')}…`, null);
  state.worker.postMessage({ op: 'list' });
}

function readsCame({ from, packed, unpacked, status, flags, of }) {
  const c = state.columns;
  c.packed.set(packed, from);
  c.unpacked.set(unpacked, from);
  c.status.set(status, from);
  c.flags.set(flags, from);
  state.readCount = from + packed.length;
  if (state.readCount < of) showBusy('', `Reading: ${state.readCount} of ${count(of, 'entry', 'entries')}…`, state.readCount / of);
  // The rows in sight show their sizes as they come.
  redraw(true);
}

function cancelled() {
  const job = state.job;
  state.job = null;
  showBusy('', null);
  $('download-all').disabled = false;
  if (job === 'list' && state.columns) {
    showError(`Cancelled: ${state.readCount} of ${count(state.opened.entryCount, 'entry', 'entries')} read; `
      + 'the others list without their sizes.');
  } else if (job === 'list') {
    // Before any entry was listed: said, and the listing can be asked again.
    showError('Cancelled before the entries were listed.');
    const again = listAnywayButton();
    if (!state.opened.hints.some((hint) => hint.kind === 'not-a-map')) again.textContent = 'List the entries';
    showNotes(state.opened.hints, again);
  } else if (job === 'zip') {
    showError('Cancelled: no ZIP was made.');
  } else if (job === 'csv') {
    showError('Cancelled: the listing was not saved.');
  }
}

// The chooser, when the files hold more than one map or volume to take.
function showChooser(message) {
  const several = message.maps.length > 1 || message.candidates.length > 1;
  $('chooser').classList.toggle('hidden', !several);
  if (!several) return;
  const fill = (select, indexes, chosen, none) => {
    select.length = 0;
    if (none) select.add(new Option('none', '-1'));
    for (const i of indexes) select.add(new Option(message.paths[i], String(i)));
    select.value = String(chosen);
  };
  const others = message.paths.map((_, i) => i).filter((i) => !message.maps.includes(i));
  fill($('choose-map'), [...message.maps, ...others], message.map, false);
  fill($('choose-volume'), message.candidates, message.volume, true);
}

// A map chosen comes with the volume judged for it among the selection's
// files; a volume chosen is read with the map shown.
function choose(event) {
  const map = Number($('choose-map').value);
  const volume = event.target.id === 'choose-map' ? null : Number($('choose-volume').value);
  state.choice = { map, volume: volume === map ? -1 : volume };
  state.overridden.clear();
  openArchive();
}

const NOTE_KINDS = new Set(['not-a-map', 'map-entry-size', 'volume-empty', 'entries-past-volume', 'volume-format',
  'unpacking', 'undecided', 'other-layout']);

// The hints and what the reading found; `action`, a control to show with the first note.
function showNotes(hints, action = null) {
  const list = $('notes');
  list.replaceChildren();
  const notes = hints.map((hint) => hint.text);
  const c = state.columns;
  let damaged = 0;
  if (c) for (let i = 0; i < state.readCount; ++i) if (c.flags[i] & DAMAGED) ++damaged;
  if (damaged) {
    notes.push(`${count(damaged, 'entry', 'entries')} did not read cleanly: marked in the table; `
      + 'their bytes can still be downloaded.');
  }
  const o = state.opened;
  if (!o.volumeName) notes.push('No volume among the files given: add it to read the entries.');
  else if (o.judged && o.verdict !== 'clean' && o.candidates.length > 1 && !hints.some((h) => NOTE_KINDS.has(h.kind))) {
    notes.push(`Of the files given, ${o.volumeName} reads best as the volume, and still badly.`);
  }
  for (const text of notes) {
    const item = document.createElement('li');
    item.textContent = text;
    item.className = 'warn';
    list.append(item);
  }
  if (action) list.firstElementChild?.append(' ', action);
}

// ---- The table's rows ----

// The row of view row `r` (at `position` in the view): an entry's, or a
// directory's heading.
function rowOf(r, position) {
  const o = state.opened;
  const c = state.columns;
  const row = document.createElement('tr');
  if (r < 0) {
    const d = o.directories[-1 - r];
    const heading = document.createElement('th');
    heading.colSpan = 8;
    heading.scope = 'rowgroup';
    heading.textContent = `${d.typeName ?? 'unknown'} (type ${d.type}): directory at map byte 0x${hex(d.offset)}, `
      + `${count(d.length, 'byte', 'bytes')}, ${count(d.entryCount, 'entry', 'entries')}`
      + (d.holeBytes ? `, ${d.holeBytes} bytes that hold no whole entry` : '');
    row.className = 'directory';
    if (position === state.current) row.classList.add('current');
    row.append(heading);
    return row;
  }
  const i = r;
  const type = o.types[c.type[i]];
  const read = (c.flags[i] & READ) !== 0;
  const sized = read && c.status[i] !== Status.NO_VOLUME;
  const fileName = `${c.id[i]}${type.suffix}`;
  row.dataset.index = i;
  row.dataset.position = position;
  row.className = 'entry';
  if (position === state.current) row.classList.add('current');
  row.setAttribute('aria-selected', String(state.picked.has(i)));
  if (i === state.selected) row.setAttribute('aria-current', 'true');
  const damaged = (c.flags[i] & DAMAGED) !== 0;
  if (damaged) row.classList.add('damaged');
  const cells = [
    [String(i + 1), 'num'],
    [type.name ?? `type ${hex(c.type[i])}`, ''],
    [String(c.id[i]), 'num'],
    [hex(c.offset[i]), 'num'],
    [sized ? String(c.packed[i]) : '', 'num'],
    [sized ? String(c.unpacked[i]) : '', 'num'],
  ];
  for (const [text, kind] of cells) {
    const cell = row.insertCell();
    cell.textContent = text;
    if (kind) cell.className = kind;
  }
  const stateCell = row.insertCell();
  stateCell.className = 'state';
  stateCell.textContent = read ? stateText(c.flags[i], c.status[i], o.layout.unpacking, o.statusTexts[c.status[i]],
    { statusOk: Status.OK, noVolume: Status.NO_VOLUME }) : '…';
  stateCell.title = stateCell.textContent;
  const button = document.createElement('button');
  button.textContent = fileName;
  button.setAttribute('aria-label', `Download ${fileName}${damaged ? ' (damaged)' : ''}`);
  button.disabled = read && c.status[i] === Status.NO_VOLUME;
  button.dataset.download = i;
  button.tabIndex = -1; // the table is one stop for Tab; D downloads the current row
  row.insertCell().append(button);
  return row;
}

// Draws the rows in sight and tells assistive technology which row the
// keyboard is on; the table keeps the focus, whatever is redrawn.
function redraw(again = false) {
  drawTable(state, rowOf, again);
  const table = $('entries');
  if (state.rows?.length && document.getElementById(`row-${state.current}`)) {
    table.setAttribute('aria-activedescendant', `row-${state.current}`);
  } else table.removeAttribute('aria-activedescendant');
}

// Moves the keyboard's row to view row `position`, in sight.
function moveTo(position) {
  if (!state.rows?.length) return;
  state.current = Math.max(0, Math.min(state.rows.length - 1, position));
  scrollToRow(state.current, state.rows.length);
  redraw(true);
}

// Selects or unselects entries for a ZIP; a view row that is a heading
// selects nothing.
function pick(indexes, on) {
  for (const i of indexes) {
    if (i < 0) continue;
    if (on) state.picked.add(i);
    else state.picked.delete(i);
  }
  showExportControls();
  redraw(true);
}

function showExportControls() {
  const shown = state.shown;
  const all = state.opened && shown === state.opened.entryCount;
  $('download-all').textContent = all ? 'Download every entry as a ZIP' : `Download the ${count(shown, 'entry', 'entries')} shown as a ZIP`;
  $('download-selected').classList.toggle('hidden', state.picked.size === 0);
  $('download-selected').textContent = `Download the ${count(state.picked.size, 'selected entry', 'selected entries')} as a ZIP`;
}

function downloadEntry(index) {
  state.worker?.postMessage({ op: 'download', index, withHeader: $('with-header').checked });
}

const body = $('entries').tBodies[0];
body.addEventListener('click', (event) => {
  const button = event.target.closest('button[data-download]');
  if (button) {
    downloadEntry(Number(button.dataset.download));
    return;
  }
  const row = event.target.closest('tr.entry');
  if (!row) return;
  const position = Number(row.dataset.position);
  const index = Number(row.dataset.index);
  state.current = position;
  if (event.shiftKey && state.anchor >= 0) {
    // A range from the last row clicked.
    const [from, to] = state.anchor < position ? [state.anchor, position] : [position, state.anchor];
    pick(state.rows.slice(from, to + 1), true);
  } else if (event.ctrlKey || event.metaKey) {
    state.anchor = position;
    pick([index], !state.picked.has(index));
  } else {
    state.anchor = position;
    selectEntry(index);
  }
  $('entries').focus({ preventScroll: true });
});

// The table is one stop for Tab; on it the keys move the current row.
$('entries').addEventListener('keydown', (event) => {
  if (event.target !== $('entries') || !state.rows?.length || event.altKey) return;
  const r = state.rows[state.current];
  const moves = {
    ArrowDown: state.current + 1, ArrowUp: state.current - 1, PageDown: state.current + rowsInSight(),
    PageUp: state.current - rowsInSight(), Home: 0, End: state.rows.length - 1,
  };
  if (event.key in moves) moveTo(moves[event.key]);
  else if (event.key === 'Enter' && r >= 0) selectEntry(r);
  else if (event.key === ' ' && r >= 0) pick([r], !state.picked.has(r));
  else if ((event.key === 'd' || event.key === 'D') && !event.ctrlKey && !event.metaKey && r >= 0) downloadEntry(r);
  else return;
  event.preventDefault();
});
$('table-wrap').addEventListener('scroll', () => redraw(), { passive: true });
new ResizeObserver(() => redraw()).observe($('table-wrap'));

// ---- Search and sort: the worker makes the view, the page draws its rows in sight ----

let viewAsked = false;
function askView() {
  if (!state.columns || viewAsked) return;
  // One request per frame at most, however fast one types.
  viewAsked = true;
  requestAnimationFrame(() => {
    viewAsked = false;
    state.worker?.postMessage({ op: 'view', query: $('search').value, ...state.sort });
  });
}

function showSort() {
  for (const th of $('entries').tHead.rows[0].cells) {
    const key = th.querySelector('button')?.dataset.sort;
    if (key === state.sort.key) th.setAttribute('aria-sort', state.sort.descending ? 'descending' : 'ascending');
    else th.removeAttribute('aria-sort');
  }
}

$('search').addEventListener('input', () => {
  scrollToTop();
  askView();
});
$('entries').tHead.addEventListener('click', (event) => {
  const key = event.target.closest('button')?.dataset.sort;
  if (!key) return;
  state.sort = { key, descending: state.sort.key === key && !state.sort.descending };
  showSort();
  scrollToTop();
  askView();
});

// ---- Preview ----

function selectEntry(index) {
  state.selected = index;
  redraw(true);
  state.worker?.postMessage({ op: 'preview', index, withHeader: $('with-header').checked });
}

function showPreview(p) {
  if (p.index !== state.selected) return;
  const c = state.columns;
  const name = `${c.id[p.index]}${state.opened.types[c.type[p.index]].suffix}`;
  $('preview').classList.remove('hidden');
  $('preview-title').textContent = `Entry ${p.index + 1}: ${name}`;
  const packingText = p.status === Status.NO_VOLUME ? '' : p.decoded ? `packed (${state.opened.layout.unpacking.toUpperCase()}), `
    : 'stored, ';
  $('preview-facts').textContent = `${packingText}${count(p.unpackedSize, 'byte', 'bytes')} unpacked`
    + (p.withHeader ? ', with the type header' : '')
    + `; ${p.status === Status.OK ? 'read clean' : p.statusText}`
    + `; ${p.status === Status.NO_VOLUME ? '' : `${count(p.packedSize, 'byte', 'bytes')} in the volume, `}`
    + `type ${hex(c.type[p.index])}, id ${c.id[p.index]}, at volume offset ${hex(c.offset[p.index])}`
    + (p.total > p.bytes.length ? `. The first ${count(p.bytes.length, 'byte', 'bytes')} of ${p.total}:`
      : `. ${p.total === 1 ? 'Its byte' : `All ${p.total} bytes`}:`);
  $('preview-dump').textContent = hexDump(p.bytes);
  $('preview-download').textContent = `Download ${name}`;
  showInside(p);
}

// What the entry holds, shown by the browser itself: a picture, a sound, a
// text; a MIDI file is named, with its download (browsers don't play it).
let mediaUrl = null;
function showInside(p) {
  const place = $('preview-media');
  if (mediaUrl) URL.revokeObjectURL(mediaUrl);
  mediaUrl = null;
  place.replaceChildren();
  $('preview-text').classList.toggle('hidden', p.text === null);
  $('preview-text').textContent = p.text ?? '';
  if (!p.media) return;
  mediaUrl = URL.createObjectURL(p.media.blob);
  const note = document.createElement('p');
  note.textContent = `A ${p.media.name}.`;
  place.append(note);
  if (p.media.kind === 'image') {
    const image = document.createElement('img');
    image.src = mediaUrl;
    image.alt = `The ${p.media.name} entry ${p.index + 1} holds`;
    place.append(image);
  } else if (p.media.kind === 'audio') {
    const audio = document.createElement('audio');
    audio.controls = true;
    audio.src = mediaUrl;
    place.append(audio);
  } else {
    note.textContent = `A ${p.media.name}: browsers don't play one; download it to play it elsewhere.`;
  }
}

$('preview-download').addEventListener('click', () => downloadEntry(state.selected));
$('with-header').addEventListener('change', () => {
  remember({ withHeader: $('with-header').checked });
  if (state.selected >= 0) selectEntry(state.selected);
});
{
  const kept = remembered();
  $('with-header').checked = kept.withHeader === true;
  const tab = tabs.find((t) => t.id === kept.tab);
  if (tab) selectTab(tab, false);
}

// ---- Downloads of many entries ----

// The entries the view shows, in its order.
const shownEntries = () => (state.rows ?? []).filter((r) => r >= 0);
const baseName = () => state.files[state.opened.map].file.name.replace(/\.[^.]*$/, '') || 'archive';

function startJob(job, busy, message) {
  if (!state.worker || !state.opened || state.job) return;
  state.job = job;
  $('download-all').disabled = true;
  showBusy('', busy, 0);
  state.worker.postMessage(message);
}

// A ZIP of what the filter shows (every entry when nothing is filtered).
$('download-all').addEventListener('click', () => {
  const all = state.shown === state.opened?.entryCount;
  startJob('zip', 'Zipping…', {
    op: 'zip', withHeader: $('with-header').checked, name: `${baseName()}${all ? '' : '-shown'}.zip`,
    indexes: all ? undefined : shownEntries(),
  });
});
$('download-selected').addEventListener('click', () => {
  startJob('zip', 'Zipping…', {
    op: 'zip', withHeader: $('with-header').checked, name: `${baseName()}-selected.zip`,
    indexes: [...state.picked].sort((x, y) => x - y),
  });
});
$('select-shown').addEventListener('click', () => pick(shownEntries(), true));
$('save-listing').addEventListener('click', () => {
  startJob('csv', 'Writing the listing…', { op: 'csv', indexes: shownEntries(), name: `${baseName()}.csv` });
});

$('cancel').addEventListener('click', () => {
  if (state.pending) {
    // The reading of a selection: its worker is ended, and its memory with
    // it; the archive shown, if any, stays.
    ++state.selection;
    state.pending.terminate();
    state.pending = null;
    if (state.job === 'open') state.job = null;
    if (!state.job) showBusy('', null);
    if (!state.opened) clearView();
    showError(state.opened ? 'Cancelled: the archive shown stays open.' : 'Cancelled: nothing is open.');
  } else if (state.job) state.worker?.postMessage({ op: 'cancel' });
});

// ---- Files in ----

// The whole page takes a drop: on the packed-file tab it is the file to
// work on, anywhere else the archive's files.
const drop = $('drop');
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
document.addEventListener('dragleave', (event) => {
  if (!event.relatedTarget) drop.classList.remove('over');
});
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  if (!$('panel-stream').classList.contains('hidden')) {
    if (event.dataTransfer.files.length) $('stream-file').files = event.dataTransfer.files;
    return;
  }
  const { files, problems } = await droppedFiles(event.dataTransfer);
  if (problems.length && !files.length) {
    // Nothing readable was dropped: the archive shown, if any, stays.
    showError(problems.join(' '));
    return;
  }
  openFiles(files);
  if (problems.length) showError(problems.join(' '));
});
const picked = (list) => [...list].map((file) => ({ file, path: file.webkitRelativePath || file.name }));
$('pick-files').addEventListener('change', (event) => openFiles(picked(event.target.files)));
$('pick-folder').addEventListener('change', (event) => openFiles(picked(event.target.files)));
for (const id of SETTINGS) {
  $(id).addEventListener('change', () => {
    state.overridden.add(id);
    if (state.files) openArchive();
  });
}
$('choose-map').addEventListener('change', choose);
$('choose-volume').addEventListener('change', choose);

// ---- The packed-file tab ----

const stream = { worker: null };

// Only the controls of the chosen direction and format are shown.
function showStreamControls() {
  const direction = $('stream-direction').value;
  const format = $('stream-format').value;
  for (const label of document.querySelectorAll('#panel-stream [data-for]')) {
    const needs = label.dataset.for.split(' ');
    label.classList.toggle('hidden', !needs.every((n) => n === direction || n === format));
  }
}
$('stream-direction').addEventListener('change', showStreamControls);
$('stream-format').addEventListener('change', showStreamControls);
showStreamControls();

function streamSaid(text, error = false) {
  const result = $('stream-result');
  result.className = error ? 'error' : '';
  result.textContent = text;
}

function endStream() {
  stream.worker?.terminate();
  stream.worker = null;
  $('stream-run').disabled = false;
  showBusy('stream-', null);
}

function runStream() {
  const file = $('stream-file').files[0];
  if (!file) {
    streamSaid('Choose a file first.');
    return;
  }
  const direction = $('stream-direction').value;
  const offset = direction === 'unpack' ? Number($('stream-offset').value || 0) : 0;
  if (!Number.isInteger(offset) || offset < 0 || offset > file.size) {
    streamSaid(`The file holds ${count(file.size, 'byte', 'bytes')}: the start must be a byte from 0 to ${file.size}.`, true);
    return;
  }
  endStream();
  streamSaid('');
  $('stream-run').disabled = true;
  showBusy('stream-', direction === 'unpack' ? 'Unpacking…' : 'Packing…', null);
  const worker = startWorker((message) => {
    if (worker !== stream.worker) return;
    if (message.op === 'progress') {
      showBusy('stream-', `${message.what}: ${count(message.done, 'byte', 'bytes')} of ${message.of}…`,
        message.done / message.of);
      return;
    }
    endStream();
    if (message.op === 'stream-done') {
      streamSaid(`${count(message.from, 'byte', 'bytes')} became ${message.to}: saved as ${message.name}.`);
      download(message.blob, message.name);
    } else if (message.op === 'stream-failed') {
      // The bytes that came out before the damage are offered, not saved
      // under the name of a whole result.
      streamSaid(message.message, true);
      const kept = message.produced;
      if (kept) {
        const save = document.createElement('button');
        save.className = 'action';
        save.id = 'stream-save-partial';
        save.textContent = `Save the ${kept.toLocaleString('en-US')} ${kept === 1 ? 'byte' : 'bytes'} that came out`;
        save.addEventListener('click', () => download(message.blob, `${message.name}.partial`));
        $('stream-result').append(' ', save);
      }
    } else streamSaid(message.message, true);
  });
  stream.worker = worker;
  worker.postMessage({
    op: 'stream', file, direction, format: $('stream-format').value, offset,
    level: Number($('stream-level').value), literals: $('stream-literals').value,
    dictionary: Number($('stream-dictionary').value),
  });
}
$('stream-run').addEventListener('click', runStream);
$('stream-cancel').addEventListener('click', () => {
  endStream();
  streamSaid('Cancelled: nothing was saved.');
});

// For the tests and the curious: the page's state, read-only.
globalThis.ploxenPage = { state, stream };
