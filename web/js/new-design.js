// The short form for a new design: band, number of elements, tube diameter (or none, for one that
// suits the band), feed and units; the engine makes a reasonable starting beam of them. The feed
// follows the band (single-fed at VHF and UHF, the phased pair below) until the user picks one.

import { parseNumber } from './design.js';
import { local } from './locale.js';
import { defaultFeed } from '../engine/engine.js';

export function openNewDesign(engine, take) {
  const dialog = document.getElementById('new-dialog');
  const form = document.getElementById('new-form');
  const fields = ['low', 'high', 'count', 'diameter'];
  for (const f of [...fields, 'feed']) mark(form.elements[f], '');
  // the numbers as the user's language writes them
  for (const f of fields) form.elements[f].value = local(form.elements[f].value);
  dialog.returnValue = '';
  const feed = form.elements.feed;
  let feedChosen = false;
  // a choice of feed (its own input event) holds; until then, an edit of the band sets it
  const followBand = e => {
    if (e?.target === feed) { feedChosen = true; mark(feed, ''); return; }
    if (feedChosen) return;
    const low = parseNumber(form.elements.low.value), high = parseNumber(form.elements.high.value);
    const count = parseNumber(form.elements.count.value);
    if (low.error || high.error || !(low.value > 0) || !(high.value > 0)) return;
    feed.value = defaultFeed((low.value + high.value) / 2, count.error ? 3 : count.value);
  };
  followBand();
  form.addEventListener('input', followBand);
  const create = async e => {
    if (e.submitter?.value !== 'create') return;
    e.preventDefault();
    const values = {};
    let bad = false;
    for (const f of fields) {
      if (f === 'diameter' && form.elements[f].value.trim() === '') { mark(form.elements[f], ''); continue; }
      const n = parseNumber(form.elements[f].value);
      let message = n.error ? `must be a number` : !(n.value > 0) ? 'must be above 0' : '';
      if (!message && f === 'count' && !(Number.isInteger(n.value) && n.value <= 35)) message = 'must be a whole number from 1 to 35';
      mark(form.elements[f], message);
      bad ||= !!message;
      values[f] = n.value;
    }
    if (!bad && values.high < values.low) { mark(form.elements.high, 'must not be below the low edge'); bad = true; }
    if (bad) return;
    let design;
    try {
      design = engine.newDesign({ lowMHz: values.low, highMHz: values.high, elements: values.count,
                                  diameter: values.diameter, units: form.elements.units.value,
                                  feed: feed.value });
    } catch (err) {
      const target = form.elements[{ low: 'low', high: 'high', element: 'count', diameter: 'diameter', feed: 'feed' }[err?.field] ?? 'count'];
      mark(target, String(err?.message ?? err));
      return;
    }
    dialog.close('create');
    form.removeEventListener('submit', create);
    await take(design);
  };
  form.addEventListener('submit', create);
  dialog.addEventListener('close', () => {
    form.removeEventListener('submit', create);
    form.removeEventListener('input', followBand);
  }, { once: true });
  dialog.showModal();
}

function mark(input, message) {
  const note = document.getElementById(input.getAttribute('aria-describedby'));
  if (message) input.setAttribute('aria-invalid', 'true'); else input.removeAttribute('aria-invalid');
  note.textContent = message;
  note.hidden = !message;
}
