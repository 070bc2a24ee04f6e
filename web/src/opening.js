// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Opening a selection of files: the last one wins, in a worker of its own
// beside the archive shown, which it replaces once opened; the settings and
// the chooser that reopen it; and what the shown archive's worker says,
// handed to the part of the page that shows it.
import { $, download, showBusy, startWorker } from './page.js';
import { count } from './words.js';
import { archive, SETTINGS, settings, showError, downloadEntry } from './archive_shown.js';
import { clearEntries, columnsCame, entries, readsCame, startTable, tableAsks, viewCame } from './entries.js';
import { hidePreview, selectEntry, showPreview } from './preview.js';
import { clearNotes, showNotes, showSummary } from './summary.js';
import { endJob } from './downloads.js';

tableAsks.preview = selectEntry;
tableAsks.download = downloadEntry;

// Empties the view: nothing of an older selection stays on screen.
function clearView() {
  archive.worker?.terminate();
  archive.worker = null;
  archive.pending?.terminate();
  archive.pending = null;
  archive.opened = null;
  archive.job = null;
  clearEntries();
  $('archive-view').classList.add('hidden');
  $('chooser').classList.add('hidden');
  clearNotes();
  hidePreview();
  showBusy('', null);
}

// A new selection of files: the last one wins. One that holds no map
// leaves the archive shown as it is, unless it completes it (the volume of
// a map shown alone); picked before any map, it waits for the next map.
export function openFiles(files) {
  showError('');
  if (!files.length) return;
  const hasMap = files.some(({ file }) => file.name.toLowerCase().endsWith('.map'));
  const held = !hasMap && archive.held && !archive.opened?.volumeName ? archive.held : null;
  if (!hasMap && !held) {
    if (!archive.opened) archive.heldVolumes = files;
    showError(archive.opened ? 'No map among these files: the archive shown stays open.'
      : 'No map among these files yet: pick the map (the small file named like resource.map) to read them with.');
    return;
  }
  archive.overridden.clear();
  archive.choice = null;
  const waiting = hasMap && archive.heldVolumes ? archive.heldVolumes : [];
  archive.files = held ? [held, ...files] : [...files, ...waiting];
  archive.held = null;
  archive.heldVolumes = null;
  openArchive();
}

// Opens the selection's archive in a worker of its own; the archive shown
// stays until the new one has opened, and stays if it is refused.
function openArchive() {
  archive.pending?.terminate();
  ++archive.selection;
  if (!archive.opened) archive.job = 'open';
  showBusy('', 'Reading and judging the files…', null);
  // A worker is heard while it is the one opening or the one shown: an
  // ended one's last messages are not.
  const worker = startWorker((message) => {
    if (worker === archive.pending) openingHeard(worker, message);
    else if (worker === archive.worker) heard(message);
  });
  archive.pending = worker;
  worker.postMessage({ op: 'open', files: archive.files, held: null, choice: archive.choice, settings: settings() });
}

// A message of the worker opening a selection: opened, it takes the view;
// refused or failed, the archive shown stays.
function openingHeard(worker, message) {
  archive.pending = null;
  if (message.op === 'opened') {
    const files = archive.files;
    clearView();
    archive.files = files;
    archive.worker = worker;
    opened(message);
    return;
  }
  worker.terminate();
  if (archive.job === 'open') archive.job = null;
  if (!archive.job) showBusy('', null);
  showError(archive.opened ? `${message.message} The archive shown stays open.` : message.message);
  if (!archive.opened) clearView();
}

// A message of the shown selection's worker.
function heard(message) {
  switch (message.op) {
    case 'failed':
      if (archive.job === 'open') clearView();
      archive.job = null;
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
      columnsCame(message.columns);
      break;
    case 'reads':
      readsCame(message);
      break;
    case 'listed':
      archive.job = null;
      showBusy('', null);
      showNotes(message.hints);
      break;
    case 'view':
      viewCame(message);
      break;
    case 'preview':
      showPreview(message);
      break;
    case 'file':
      if (archive.job === 'zip' || archive.job === 'csv') endJob();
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
  archive.opened = message;
  archive.job = null;
  showBusy('', null);
  if (!message.volumeName) archive.held = archive.files[message.map];
  $('archive-view').classList.remove('hidden');
  const { layout } = message;
  const shown = { 'map-format': String(layout.mapFormat), 'volume-format': String(layout.volumeFormat),
    unpacking: layout.unpacking };
  for (const id of SETTINGS) if (!archive.overridden.has(id)) $(id).value = shown[id];
  showChooser(message);
  showSummary(message);
  startTable();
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
  button.textContent = `List its ${count(archive.opened.entryCount, 'entry', 'entries')} anyway`;
  button.addEventListener('click', () => {
    button.disabled = true;
    listEntries();
  });
  return button;
}

function listEntries() {
  archive.job = 'list';
  showBusy('', `Listing ${count(archive.opened.entryCount, 'entry', 'entries')}…`, null);
  archive.worker.postMessage({ op: 'list' });
}

function cancelled() {
  const job = archive.job;
  endJob();
  if (job === 'list' && entries.columns) {
    showError(`Cancelled: ${entries.readCount} of ${count(archive.opened.entryCount, 'entry', 'entries')} read; `
      + 'the others list without their sizes.');
  } else if (job === 'list') {
    // Before any entry was listed: said, and the listing can be asked again.
    showError('Cancelled before the entries were listed.');
    const again = listAnywayButton();
    if (!archive.opened.hints.some((hint) => hint.kind === 'not-a-map')) again.textContent = 'List the entries';
    showNotes(archive.opened.hints, again);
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
  archive.choice = { map, volume: volume === map ? -1 : volume };
  archive.overridden.clear();
  openArchive();
}

for (const id of SETTINGS) {
  $(id).addEventListener('change', () => {
    archive.overridden.add(id);
    if (archive.files) openArchive();
  });
}
$('choose-map').addEventListener('change', choose);
$('choose-volume').addEventListener('change', choose);

$('cancel').addEventListener('click', () => {
  if (archive.pending) {
    // The reading of a selection: its worker is ended, and its memory with
    // it; the archive shown, if any, stays.
    ++archive.selection;
    archive.pending.terminate();
    archive.pending = null;
    if (archive.job === 'open') archive.job = null;
    if (!archive.job) showBusy('', null);
    if (!archive.opened) clearView();
    showError(archive.opened ? 'Cancelled: the archive shown stays open.' : 'Cancelled: nothing is open.');
  } else if (archive.job) archive.worker?.postMessage({ op: 'cancel' });
});
