// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// Files dropped on the page. A dropped folder arrives as an entry to walk;
// a dropped file is taken as the item's own file, given at once, never
// through its entry: a page opened from disk may be refused the entry's
// file (Chromium), and its answer is one more wait on the browser. What
// can't be read is said, not dropped silently.

// The items' entries and files, taken at once: the drop's items are
// readable only while the drop event is handled.
function itemsOf(transfer) {
  const items = [...(transfer.items ?? [])].filter((item) => item.kind === 'file');
  if (!items.length) return [...transfer.files].map((file) => ({ entry: null, file }));
  return items.map((item) => ({ entry: item.webkitGetAsEntry?.() ?? null, file: item.getAsFile() }));
}

const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
const batchOf = (reader) => new Promise((resolve, reject) => reader.readEntries(resolve, reject));

/** The dropped files, as [{file, path}], and the problems met, in words. */
export async function droppedFiles(transfer) {
  const files = [];
  const problems = [];
  const walk = async (entry) => {
    if (entry.isFile) {
      files.push({ file: await fileOf(entry), path: entry.fullPath.replace(/^\//, '') });
      return;
    }
    const reader = entry.createReader();
    for (;;) {
      const batch = await batchOf(reader);
      if (!batch.length) break;
      for (const child of batch) await walk(child);
    }
  };
  for (const { entry, file } of itemsOf(transfer)) {
    if (entry?.isDirectory) {
      try {
        await walk(entry);
      } catch {
        problems.push(`The browser does not let this page read the dropped folder ${entry.name} (it does not when `
          + 'the page is opened from disk): pick the folder with "Or a folder" instead, or drop its files.');
      }
    } else if (file) files.push({ file, path: file.name });
    else if (entry?.isFile) {
      try {
        files.push({ file: await fileOf(entry), path: entry.fullPath.replace(/^\//, '') });
      } catch {
        problems.push(`The browser gave no access to ${entry.name}.`);
      }
    }
  }
  return { files, problems };
}
