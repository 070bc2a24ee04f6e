// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The archive the page shows, one at a time, and at most one selection
// being opened beside it: the files, their workers, the settings the user
// changed, what the worker said of the archive, and what it is busy with.
import { $ } from './page.js';

export const SETTINGS = ['map-format', 'volume-format', 'unpacking'];

export const archive = {
  selection: 0, // counts the selections
  worker: null,
  files: null, // [{file, path}]
  held: null, // a map held without its volume, which a next selection may complete
  heldVolumes: null, // files picked with no map and nothing shown, which a next map may take
  pending: null, // the worker opening a new selection while the shown archive stays
  choice: null, // the map and volume the user took instead of the judged pair
  overridden: new Set(), // the settings the user changed for the archive shown
  opened: null, // what the worker said of the archive
  job: null, // what the worker is busy with: 'open', 'list', 'zip', 'csv', or null
};

// The settings to open with: those the user changed, the rest judged.
export function settings() {
  const chosen = (id) => (archive.overridden.has(id) ? $(id).value : 'auto');
  const number = (value) => (value === 'auto' ? 'auto' : Number(value));
  return {
    mapFormat: number(chosen('map-format')),
    volumeFormat: number(chosen('volume-format')),
    unpacking: chosen('unpacking'),
  };
}

export function showError(text) {
  $('archive-error').textContent = text;
}

// An entry's file, from the shown archive's worker, with the type header
// if the switch asks for it.
export function downloadEntry(index) {
  archive.worker?.postMessage({ op: 'download', index, withHeader: $('with-header').checked });
}
