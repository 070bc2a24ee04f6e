// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// What the page says of the archive shown: the summary line of its
// settings and size, and the notes: the library's hints, in the package's
// words, and what reading the entries found.
import { $ } from './page.js';
import { count } from './words.js';
import { archive, SETTINGS } from './archive_shown.js';
import { damagedCount } from './entries.js';

// The summary line; a judged archive offers to change its settings.
export function showSummary(message) {
  const { layout } = message;
  const judged = message.judged && archive.overridden.size < SETTINGS.length;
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
}

// Hints that say what is wrong with the reading, or what reads it.
const NOTE_KINDS = new Set(['not-a-map', 'map-entry-size', 'volume-empty', 'entries-past-volume', 'volume-format',
  'unpacking', 'undecided', 'other-layout', 'settings', 'one-file']);

// The hints and what the reading found; `action`, a control to show with the first note.
export function showNotes(hints, action = null) {
  const list = $('notes');
  list.replaceChildren();
  const notes = hints.map((hint) => hint.text);
  const damaged = damagedCount();
  if (damaged) {
    notes.push(`${count(damaged, 'entry', 'entries')} did not read cleanly: marked in the table; `
      + 'their bytes can still be downloaded.');
  }
  const o = archive.opened;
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

export function clearNotes() {
  $('notes').replaceChildren();
}
