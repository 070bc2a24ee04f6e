// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The entries' table: its rows as columns, the view the worker makes of
// them (search and sort), the rows in sight, the keyboard's row, the
// entries selected for a ZIP and the one previewed.
import { Status } from '../../js/src/errors.js';
import { $, hex, showBusy } from './page.js';
import { count, stateText, READ, DAMAGED } from './words.js';
import { drawTable, scrollToTop, scrollToRow, rowsInSight } from './table.js';
import { archive } from './archive_shown.js';

export const entries = {
  columns: null, // the entries, as columns
  rows: null, // the view: entry indexes, and -1 - d for directory d's heading
  shown: 0,
  readCount: 0,
  sort: { key: 'number', descending: false },
  selected: -1, // the entry previewed
  current: 0, // the view row the keyboard is on
  picked: new Set(), // the entries selected for a ZIP
  anchor: -1, // the view row a Shift-click selects from
};

// What the table asks of the rest of the page: to preview an entry, and
// to download one.
export const tableAsks = { preview: () => {}, download: () => {} };

// Nothing of an older archive stays.
export function clearEntries() {
  entries.columns = null;
  entries.rows = null;
  entries.selected = -1;
  entries.current = 0;
  entries.picked = new Set();
  entries.anchor = -1;
  $('entries').tBodies[0].replaceChildren();
}

// A new archive's table starts unfiltered, in map order, at its top.
export function startTable() {
  $('search').value = '';
  entries.sort = { key: 'number', descending: false };
  showSort();
  $('shown').textContent = '';
  scrollToTop();
}

// The entries listed: their columns, to be filled as they are read.
export function columnsCame(columns) {
  const n = columns.type.length;
  entries.columns = {
    ...columns,
    packed: new Uint32Array(n),
    unpacked: new Uint32Array(n),
    status: new Uint8Array(n),
    flags: new Uint8Array(n),
  };
  entries.readCount = 0;
  askView();
}

export function readsCame({ from, packed, unpacked, status, flags, of }) {
  const c = entries.columns;
  c.packed.set(packed, from);
  c.unpacked.set(unpacked, from);
  c.status.set(status, from);
  c.flags.set(flags, from);
  entries.readCount = from + packed.length;
  if (entries.readCount < of) {
    showBusy('', `Reading: ${entries.readCount} of ${count(of, 'entry', 'entries')}…`, entries.readCount / of);
  }
  // The rows in sight show their sizes as they come.
  redraw(true);
}

// The view the worker made.
export function viewCame(message) {
  entries.rows = message.rows;
  entries.shown = message.shown;
  entries.current = 0;
  entries.anchor = -1;
  const total = archive.opened.entryCount;
  $('shown').textContent = `${entries.shown === total ? '' : `${entries.shown} of `}`
    + `${count(total, 'entry', 'entries')} shown`;
  showExportControls();
  redraw(true);
}

// How many of the entries read so far did not read cleanly.
export function damagedCount() {
  const c = entries.columns;
  let damaged = 0;
  if (c) for (let i = 0; i < entries.readCount; ++i) if (c.flags[i] & DAMAGED) ++damaged;
  return damaged;
}

// The entries the view shows, in its order.
export const shownEntries = () => (entries.rows ?? []).filter((r) => r >= 0);

// The row of view row `r` (at `position` in the view): an entry's, or a
// directory's heading.
function rowOf(r, position) {
  const o = archive.opened;
  const c = entries.columns;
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
    if (position === entries.current) row.classList.add('current');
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
  if (position === entries.current) row.classList.add('current');
  row.setAttribute('aria-selected', String(entries.picked.has(i)));
  if (i === entries.selected) row.setAttribute('aria-current', 'true');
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
export function redraw(again = false) {
  drawTable(entries, rowOf, again);
  const table = $('entries');
  if (entries.rows?.length && document.getElementById(`row-${entries.current}`)) {
    table.setAttribute('aria-activedescendant', `row-${entries.current}`);
  } else table.removeAttribute('aria-activedescendant');
}

// Moves the keyboard's row to view row `position`, in sight.
function moveTo(position) {
  if (!entries.rows?.length) return;
  entries.current = Math.max(0, Math.min(entries.rows.length - 1, position));
  scrollToRow(entries.current, entries.rows.length);
  redraw(true);
}

// Selects or unselects entries for a ZIP; a view row that is a heading
// selects nothing.
export function pick(indexes, on) {
  for (const i of indexes) {
    if (i < 0) continue;
    if (on) entries.picked.add(i);
    else entries.picked.delete(i);
  }
  showExportControls();
  redraw(true);
}

// The ZIP buttons say what they will hold.
function showExportControls() {
  const shown = entries.shown;
  const all = archive.opened && shown === archive.opened.entryCount;
  $('download-all').textContent = all ? 'Download every entry as a ZIP' : `Download the ${count(shown, 'entry', 'entries')} shown as a ZIP`;
  $('download-selected').classList.toggle('hidden', entries.picked.size === 0);
  $('download-selected').textContent = `Download the ${count(entries.picked.size, 'selected entry', 'selected entries')} as a ZIP`;
}

const body = $('entries').tBodies[0];
body.addEventListener('click', (event) => {
  const button = event.target.closest('button[data-download]');
  if (button) {
    tableAsks.download(Number(button.dataset.download));
    return;
  }
  const row = event.target.closest('tr.entry');
  if (!row) return;
  const position = Number(row.dataset.position);
  const index = Number(row.dataset.index);
  entries.current = position;
  if (event.shiftKey && entries.anchor >= 0) {
    // A range from the last row clicked.
    const [from, to] = entries.anchor < position ? [entries.anchor, position] : [position, entries.anchor];
    pick(entries.rows.slice(from, to + 1), true);
  } else if (event.ctrlKey || event.metaKey) {
    entries.anchor = position;
    pick([index], !entries.picked.has(index));
  } else {
    entries.anchor = position;
    tableAsks.preview(index);
  }
  $('entries').focus({ preventScroll: true });
});

// The table is one stop for Tab; on it the keys move the current row.
$('entries').addEventListener('keydown', (event) => {
  if (event.target !== $('entries') || !entries.rows?.length || event.altKey) return;
  const r = entries.rows[entries.current];
  const moves = {
    ArrowDown: entries.current + 1, ArrowUp: entries.current - 1, PageDown: entries.current + rowsInSight(),
    PageUp: entries.current - rowsInSight(), Home: 0, End: entries.rows.length - 1,
  };
  if (event.key in moves) moveTo(moves[event.key]);
  else if (event.key === 'Enter' && r >= 0) tableAsks.preview(r);
  else if (event.key === ' ' && r >= 0) pick([r], !entries.picked.has(r));
  else if ((event.key === 'd' || event.key === 'D') && !event.ctrlKey && !event.metaKey && r >= 0) tableAsks.download(r);
  else return;
  event.preventDefault();
});
$('table-wrap').addEventListener('scroll', () => redraw(), { passive: true });
new ResizeObserver(() => redraw()).observe($('table-wrap'));

// ---- Search and sort: the worker makes the view, the page draws its rows in sight ----

let viewAsked = false;
function askView() {
  if (!entries.columns || viewAsked) return;
  // One request per frame at most, however fast one types.
  viewAsked = true;
  requestAnimationFrame(() => {
    viewAsked = false;
    archive.worker?.postMessage({ op: 'view', query: $('search').value, ...entries.sort });
  });
}

function showSort() {
  for (const th of $('entries').tHead.rows[0].cells) {
    const key = th.querySelector('button')?.dataset.sort;
    if (key === entries.sort.key) th.setAttribute('aria-sort', entries.sort.descending ? 'descending' : 'ascending');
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
  entries.sort = { key, descending: entries.sort.key === key && !entries.sort.descending };
  showSort();
  scrollToTop();
  askView();
});
