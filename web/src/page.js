// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// What every part of the page uses: elements by id, the workers made from
// the worker script inlined in the page, downloads, the busy line, and the
// little the page remembers.

export const $ = (id) => document.getElementById(id);
export const hex = (n) => n.toString(16);

const workerUrl = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));

// A worker for one job; `onMessage` hears it until it is ended.
export function startWorker(onMessage) {
  const worker = new Worker(workerUrl);
  worker.onmessage = (event) => onMessage(event.data);
  worker.onerror = (event) => onMessage({ op: 'failed', message: event.message || 'the worker stopped' });
  return worker;
}

// `blob` saved under `name` by the browser.
export function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The busy line of a tab (`prefix` '' for the archive's, 'stream-' for the
// packed file's): hidden for null text, a progress bar without a fraction
// for null fraction.
export function showBusy(prefix, text, fraction) {
  $(`${prefix}busy`).classList.toggle('hidden', text === null);
  if (text === null) return;
  $(`${prefix}busy-text`).textContent = text;
  const progress = $(`${prefix}progress`);
  if (fraction === null) progress.removeAttribute('value');
  else progress.value = fraction;
}

// ---- What the page remembers: the type-header switch and the last tab ----
// Kept in the browser's local storage, and nothing else; a browser that
// keeps none (some do not for pages on disk) starts from the defaults.

const REMEMBERED = 'ploxen-page';
export function remembered() {
  try {
    return JSON.parse(localStorage.getItem(REMEMBERED)) ?? {};
  } catch {
    return {};
  }
}
export function remember(change) {
  try {
    localStorage.setItem(REMEMBERED, JSON.stringify({ ...remembered(), ...change }));
  } catch {
    // Nothing kept: the page works the same.
  }
}
