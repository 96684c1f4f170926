// The short form for a new design: band, number of elements, tube diameter (or none, for one that
// suits the band) and units; the engine makes a reasonable starting beam of them.

import { parseNumber } from './design.js';

export function openNewDesign(engine, take) {
  const dialog = document.getElementById('new-dialog');
  const form = document.getElementById('new-form');
  const fields = ['low', 'high', 'count', 'diameter'];
  for (const f of fields) mark(form.elements[f], '');
  dialog.returnValue = '';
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
                                  diameter: values.diameter, units: form.elements.units.value });
    } catch (err) {
      const target = form.elements[{ low: 'low', high: 'high', element: 'count', diameter: 'diameter' }[err?.field] ?? 'count'];
      mark(target, String(err?.message ?? err));
      return;
    }
    dialog.close('create');
    form.removeEventListener('submit', create);
    await take(design);
  };
  form.addEventListener('submit', create);
  dialog.addEventListener('close', () => form.removeEventListener('submit', create), { once: true });
  dialog.showModal();
}

function mark(input, message) {
  const note = document.getElementById(input.getAttribute('aria-describedby'));
  if (message) input.setAttribute('aria-invalid', 'true'); else input.removeAttribute('aria-invalid');
  note.textContent = message;
  note.hidden = !message;
}
