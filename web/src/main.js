// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The page: archives and packed files opened in the browser with the
// ploxen package. Files are read with the File API and never sent anywhere.
// Its scripts only draw, each the part of the page it is named for (tabs,
// opening, the summary and notes, the entries' table, the preview, the
// downloads, the packed-file tab); the reading, judging, unpacking, packing
// and zipping run in workers made from the page's own inlined code. This
// one takes the files in.
import { $ } from './page.js';
import { droppedFiles } from './drop.js';
import './tabs.js';
import { archive, showError } from './archive_shown.js';
import { entries } from './entries.js';
import { openFiles } from './opening.js';
import { stream } from './stream_tab.js';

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

// For the tests and the curious: the page's state in one place, read-only,
// each part from the module that owns it.
const parts = [archive, entries];
const state = new Proxy({}, {
  get: (_, key) => parts.find((part) => key in part)?.[key],
  has: (_, key) => parts.some((part) => key in part),
  set: () => false,
});
globalThis.ploxenPage = { state, stream };
