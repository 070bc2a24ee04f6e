// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The packed-file tab: one file unpacked or packed as a bare DCL or LZS
// stream in a worker of its own, the result downloaded, what came out of
// a damaged stream offered under a name of its own.
import { $, download, showBusy, startWorker } from './page.js';
import { count } from './words.js';

// The worker of the file being unpacked or packed.
export const stream = { worker: null };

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
