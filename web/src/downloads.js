// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Downloads of many entries: a ZIP of what the filter shows or of the rows
// selected, and the listing as CSV, each one job of the shown archive's
// worker at a time.
import { $, showBusy } from './page.js';
import { archive } from './archive_shown.js';
import { entries, pick, shownEntries } from './entries.js';

const baseName = () => archive.files[archive.opened.map].file.name.replace(/\.[^.]*$/, '') || 'archive';

function startJob(job, busy, message) {
  if (!archive.worker || !archive.opened || archive.job) return;
  archive.job = job;
  $('download-all').disabled = true;
  showBusy('', busy, 0);
  archive.worker.postMessage(message);
}

// A job's file came, or the job was cancelled: the buttons work again.
export function endJob() {
  archive.job = null;
  showBusy('', null);
  $('download-all').disabled = false;
}

// A ZIP of what the filter shows (every entry when nothing is filtered).
$('download-all').addEventListener('click', () => {
  const all = entries.shown === archive.opened?.entryCount;
  startJob('zip', 'Zipping…', {
    op: 'zip', withHeader: $('with-header').checked, name: `${baseName()}${all ? '' : '-shown'}.zip`,
    indexes: all ? undefined : shownEntries(),
  });
});
$('download-selected').addEventListener('click', () => {
  startJob('zip', 'Zipping…', {
    op: 'zip', withHeader: $('with-header').checked, name: `${baseName()}-selected.zip`,
    indexes: [...entries.picked].sort((x, y) => x - y),
  });
});
$('select-shown').addEventListener('click', () => pick(shownEntries(), true));
$('save-listing').addEventListener('click', () => {
  startJob('csv', 'Writing the listing…', { op: 'csv', indexes: shownEntries(), name: `${baseName()}.csv` });
});
