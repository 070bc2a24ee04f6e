// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The page's tabs, as the ARIA pattern asks: arrows move, Enter or a click
// selects; the last one chosen is remembered.
import { $, remember, remembered } from './page.js';

const tabs = [...document.querySelectorAll('[role=tab]')];

function selectTab(tab, focus = true) {
  for (const other of tabs) {
    const selected = other === tab;
    other.setAttribute('aria-selected', String(selected));
    other.tabIndex = selected ? 0 : -1;
    $(other.getAttribute('aria-controls')).classList.toggle('hidden', !selected);
  }
  remember({ tab: tab.id });
  if (focus) tab.focus();
}

for (const tab of tabs) {
  tab.addEventListener('click', () => selectTab(tab));
  tab.addEventListener('keydown', (event) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (step) selectTab(tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length]);
  });
}

const last = tabs.find((t) => t.id === remembered().tab);
if (last) selectTab(last, false);
