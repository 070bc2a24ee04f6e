// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The preview of one entry: its facts, its first bytes, and what it holds
// shown by the browser itself; with the type-header switch it reads by.
import { Status } from '../../js/src/errors.js';
import { $, hex, remember, remembered } from './page.js';
import { count } from './words.js';
import { hexDump } from './hexdump.js';
import { archive, downloadEntry } from './archive_shown.js';
import { entries, redraw } from './entries.js';

// The address of the picture or sound shown, released with it.
let mediaUrl = null;

export function selectEntry(index) {
  entries.selected = index;
  redraw(true);
  archive.worker?.postMessage({ op: 'preview', index, withHeader: $('with-header').checked });
}

export function hidePreview() {
  $('preview').classList.add('hidden');
}

export function showPreview(p) {
  if (p.index !== entries.selected) return;
  const c = entries.columns;
  const name = `${c.id[p.index]}${archive.opened.types[c.type[p.index]].suffix}`;
  $('preview').classList.remove('hidden');
  $('preview-title').textContent = `Entry ${p.index + 1}: ${name}`;
  const packingText = p.status === Status.NO_VOLUME ? '' : p.decoded ? `packed (${archive.opened.layout.unpacking.toUpperCase()}), `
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

$('preview-download').addEventListener('click', () => downloadEntry(entries.selected));
$('with-header').checked = remembered().withHeader === true;
$('with-header').addEventListener('change', () => {
  remember({ withHeader: $('with-header').checked });
  if (entries.selected >= 0) selectEntry(entries.selected);
});
