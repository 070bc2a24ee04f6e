// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The entries' table draws only the rows in sight, between two spacer rows
// that keep the scroll bar true: its cost stays the same for ten entries or
// millions. Every row has the same height, which the first row drawn tells.
const wrap = document.getElementById('table-wrap');
const body = document.getElementById('entries').tBodies[0];

// Spacers taller than this are scaled: browsers cap an element's height.
const TALLEST = 4_000_000;
// Rows drawn beyond the visible ones, above and below.
const MARGIN = 8;

let rowHeight = 0;
let drawn = { rows: null, first: -1, last: -1 };

function spacer(height) {
  const row = document.createElement('tr');
  row.className = 'spacer';
  row.setAttribute('aria-hidden', 'true');
  const cell = row.insertCell();
  cell.colSpan = 8;
  cell.style.height = `${height}px`;
  return row;
}

/** Scrolls the table back to its first row (a new view starts there). */
export function scrollToTop() {
  wrap.scrollTop = 0;
}

/** How many rows one page of the table shows. */
export function rowsInSight() {
  return Math.max(1, Math.floor(wrap.clientHeight / (rowHeight || 32)) - 1);
}

/**
 * Scrolls view row `r` of `count` into sight, as little as it takes.
 */
export function scrollToRow(r, count) {
  const height = rowHeight || 32;
  const head = wrap.querySelector('thead').getBoundingClientRect().height;
  const whole = count * height;
  if (whole > TALLEST) {
    // Scaled: the scroll bar's position is the fraction of the rows.
    const inSight = Math.ceil(wrap.clientHeight / height) + 1;
    const room = Math.max(1, wrap.scrollHeight - wrap.clientHeight);
    wrap.scrollTop = Math.round((Math.min(r, Math.max(0, count - inSight)) / Math.max(1, count - inSight)) * room);
    return;
  }
  const top = r * height;
  if (top < wrap.scrollTop) wrap.scrollTop = top;
  else if (top + height > wrap.scrollTop + wrap.clientHeight - head) wrap.scrollTop = top + height + head - wrap.clientHeight;
}

/**
 * Draws the rows of `state.rows` in sight; `rowOf(r)` makes the row of view
 * row `r`. Does nothing when the same rows are drawn, unless `again`.
 */
export function drawTable(state, rowOf, again = false) {
  const rows = state.rows;
  if (!rows || !state.columns || !rows.length) {
    body.replaceChildren();
    drawn = { rows: null, first: -1, last: -1 };
    return;
  }
  if (!rowHeight) {
    body.replaceChildren(rowOf(rows[0]));
    rowHeight = body.rows[0].getBoundingClientRect().height || 32;
  }
  const head = wrap.querySelector('thead').getBoundingClientRect().height;
  const inSight = Math.ceil(wrap.clientHeight / rowHeight) + 1;
  const whole = rows.length * rowHeight;
  const scale = whole > TALLEST ? TALLEST / whole : 1;
  let first;
  if (scale === 1) first = Math.floor(Math.max(0, wrap.scrollTop - head) / rowHeight);
  else {
    // Scaled: the scroll bar's position picks the fraction of the rows.
    const room = Math.max(1, wrap.scrollHeight - wrap.clientHeight);
    first = Math.round((wrap.scrollTop / room) * Math.max(0, rows.length - inSight));
  }
  first = Math.max(0, first - (scale === 1 ? MARGIN : 0));
  const last = Math.min(rows.length, first + inSight + (scale === 1 ? 2 * MARGIN : 0));
  if (!again && drawn.rows === rows && drawn.first === first && drawn.last === last) return;
  drawn = { rows, first, last };
  const above = scale === 1 ? first * rowHeight : Math.max(0, wrap.scrollTop - head);
  const below = scale === 1 ? (rows.length - last) * rowHeight : Math.max(0, whole * scale - above - (last - first) * rowHeight);
  const fresh = [spacer(above)];
  for (let r = first; r < last; ++r) {
    const row = rowOf(rows[r], r);
    row.setAttribute('aria-rowindex', String(r + 2));
    row.id = `row-${r}`;
    fresh.push(row);
  }
  fresh.push(spacer(below));
  body.replaceChildren(...fresh);
  document.getElementById('entries').setAttribute('aria-rowcount', String(rows.length + 1));
}
