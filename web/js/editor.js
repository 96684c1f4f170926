// The design's fields and its element table. A field is committed on Enter or when it loses
// focus; the page checks it and either takes it or shows why not beside the field, leaving the
// design as it was. Escape puts back the design's value.

import { usesPositions, positionsOf, halfLengthOf, shortest, derived, UNITS, UNIT_NAMES, MOUNTINGS } from './design.js';
import { local } from './locale.js';

// Whether the table shows each element's place from the reflector beside what the design gives:
// always for spacings, and for positions unless they start at the reflector already.
const showsFromReflector = design => !usesPositions(design) || design.elements[0].position !== 0;

// a stored number in its field, as the user's language writes it
const shown = v => local(shortest(v));

const keyOf = w => [w.field, w.element ?? '', w.tube ?? ''].join(':');

export class Editor {
  // handlers: { edit(where, text), structure(action, elementIndex) }
  constructor(form, table, handlers) {
    this.form = form;
    this.table = table;
    this.handlers = handlers;
    this.shape = '';
    this.errors = new Map();
    // a choice that waits for another field before it can be taken (the boom's mounting for its
    // diameter): the key of its control and the value chosen
    this.holding = null;
    for (const root of [form, table]) {
      root.addEventListener('change', e => this.commit(e.target));
      root.addEventListener('keydown', e => {
        if (e.key === 'Escape' && e.target.matches('input')) { this.revert(e.target); e.preventDefault(); }
        if (e.key === 'Enter' && e.target.matches('input')) { this.commit(e.target); e.preventDefault(); }
      });
    }
    table.addEventListener('click', e => {
      const b = e.target.closest('button[data-action]');
      if (b) this.handlers.structure(b.dataset.action, Number(b.dataset.element) - 1);
    });
  }

  where(input) {
    const w = { field: input.dataset.field };
    if (input.dataset.element) w.element = Number(input.dataset.element);
    if (input.dataset.tube) w.tube = Number(input.dataset.tube);
    return w;
  }

  commit(input) {
    if (!input.dataset?.field) return;
    const text = input.type === 'checkbox' ? input.checked : input.value;
    if (this.holding?.key === input.dataset.key && input.dataset.committed === text) this.release();
    if (input.dataset.committed === text) { this.clearError(input); return; }
    if (input.dataset.tried === text && this.errors.has(input.dataset.key)) return;
    input.dataset.tried = text;
    this.handlers.edit(this.where(input), text, input);
  }

  revert(input) {
    input.value = input.dataset.committed ?? input.value;
    this.clearError(input);
  }

  fieldFor(where) {
    return this.form.querySelector(`[data-key="${CSS.escape(keyOf(where))}"]`) ??
           this.table.querySelector(`[data-key="${CSS.escape(keyOf(where))}"]`);
  }

  showError(input, message) {
    input.setAttribute('aria-invalid', 'true');
    const note = document.getElementById(input.getAttribute('aria-describedby'));
    if (note) { note.textContent = message; note.hidden = false; }
    this.errors.set(input.dataset.key, message);
  }

  clearError(input) {
    input.removeAttribute('aria-invalid');
    const note = document.getElementById(input.getAttribute('aria-describedby'));
    if (note) { note.textContent = ''; note.hidden = true; }
    this.errors.delete(input.dataset.key);
  }

  // Keeps `input`'s choice shown, not yet taken, until release().
  hold(input) {
    this.holding = { key: input.dataset.key, value: input.value };
    input.classList.add('held');
  }

  held(key) {
    return this.holding?.key === key ? this.holding.value : null;
  }

  release() {
    if (!this.holding) return;
    const input = this.fieldFor(Object.fromEntries(['field', 'element', 'tube'].map((k, i) => [k, this.holding.key.split(':')[i] || undefined])));
    input?.classList.remove('held');
    this.holding = null;
    this.clearNotes();
  }

  // A note at a field that is not a refusal: what it needs next.
  showNote(input, message) {
    const note = document.getElementById(input.getAttribute('aria-describedby'));
    if (!note) return;
    note.textContent = message;
    note.hidden = false;
    note.classList.add('needed');
  }

  clearNotes() {
    for (const note of [...this.form.querySelectorAll('.needed'), ...this.table.querySelectorAll('.needed')]) {
      note.classList.remove('needed');
      note.textContent = '';
      note.hidden = true;
    }
  }

  clearAllErrors() {
    for (const key of [...this.errors.keys()]) {
      const input = this.fieldFor(Object.fromEntries(['field', 'element', 'tube'].map((k, i) => [k, key.split(':')[i] || undefined])));
      if (input) this.clearError(input);
    }
    this.errors.clear();
  }

  // warnings: [{ message, element?, tube?, field? }] marked at the fields they name
  show(design, warnings = []) {
    const shape = JSON.stringify([design.feed.kind, design.units, usesPositions(design), showsFromReflector(design),
                                  design.elements.map(e => e.tubes.length)]);
    if (shape !== this.shape) { this.build(design); this.shape = shape; }
    this.fill(design);
    for (const node of [...this.form.querySelectorAll('.warned'), ...this.table.querySelectorAll('.warned')]) {
      node.classList.remove('warned');
      node.removeAttribute('title');
    }
    for (const w of warnings) {
      // a design holds positions or spacings; a warning about either marks the one it shows
      const field = (w.field === 'position' || w.field === 'spacing') ? (usesPositions(design) ? 'position' : 'spacing')
                  : w.field === 'element' && !w.element ? 'driven' : w.field;
      const input = w.element && field ? this.fieldFor({ field, element: w.element, tube: w.tube })
                  : field ? this.fieldFor({ field }) : null;
      if (input) { input.classList.add('warned'); input.title = w.message; }
    }
  }

  build(design) {
    const f = this.form;
    f.replaceChildren();
    f.append(
      field('Label', input('label', { type: 'text', maxlength: 50, size: 30 })),
      field('Units', select('units', UNITS.map(u => [u, `${u} (${UNIT_NAMES[u]})`]))),
      field('Band low, MHz', input('low', { inputmode: 'decimal', size: 8 })),
      field('Band high, MHz', input('high', { inputmode: 'decimal', size: 8 })),
      field('Feed', select('kind', [['phased', 'phased pair (elements 2 and 3)'], ['single', 'single driven element']])),
      design.feed.kind === 'phased' ? field('Phasing line Zo, ohm', input('zo', { inputmode: 'decimal', size: 6 }))
                                    : field('Driven element', input('driven', { inputmode: 'numeric', size: 4 })),
      field('Elements on the boom', select('boom.mounting', MOUNTINGS)),
      field(`Boom diameter, ${design.units}`, input('boom.diameter', { inputmode: 'decimal', size: 6 })),
    );
    const pos = usesPositions(design);
    const fromReflector = showsFromReflector(design);
    const t = this.table;
    t.replaceChildren();
    const head = t.createTHead().insertRow();
    for (const h of ['El.', pos ? 'Position' : 'Spacing to next', ...(fromReflector ? ['From the reflector'] : []), 'Tip to tip',
                     'Tubes from the boom out: diameter × length (one side)', 'Edit']) {
      const th = document.createElement('th');
      th.textContent = h;
      th.scope = 'col';
      head.append(th);
    }
    const body = t.createTBody();
    design.elements.forEach((element, i) => {
      const row = body.insertRow();
      row.dataset.element = i + 1;
      const n = document.createElement('th');
      n.scope = 'row';
      n.textContent = String(i + 1);
      row.append(n);
      const c1 = row.insertCell();
      if (pos || i + 1 < design.elements.length) {
        c1.append(cellInput(pos ? 'position' : 'spacing', { element: i + 1 }, `element ${i + 1} ${pos ? 'position' : 'spacing to the next'}`));
      } else c1.textContent = '—';
      // where the element is from the reflector, and its whole length: set either, and the
      // element moves there (the others stay where they are) or its outermost tube changes by
      // half the difference on each side
      if (fromReflector) {
        const c = row.insertCell();
        if (i > 0) c.append(cellInput('reflector', { element: i + 1 }, `element ${i + 1} distance from the reflector`, 6));
        else c.textContent = '0';
      }
      row.insertCell().append(cellInput('full', { element: i + 1 }, `element ${i + 1} length tip to tip`, 6));
      const c2 = row.insertCell();
      c2.className = 'tubes';
      element.tubes.forEach((_, j) => {
        const span = document.createElement('span');
        span.className = 'tube';
        span.append(cellInput('diameter', { element: i + 1, tube: j + 1 }, `element ${i + 1} tube ${j + 1} diameter`),
                    document.createTextNode('×'),
                    cellInput('length', { element: i + 1, tube: j + 1 }, `element ${i + 1} tube ${j + 1} length`));
        c2.append(span);
      });
      const c3 = row.insertCell();
      c3.className = 'row-actions';
      const actions = document.createElement('div');
      actions.className = 'actions';
      c3.append(actions);
      actions.append(button('add-tube', i, '+tube', `add a tube to element ${i + 1}`, element.tubes.length >= 7),
                button('remove-tube', i, '−tube', `remove element ${i + 1}'s outermost tube`, element.tubes.length <= 1),
                button('insert-ahead', i, '+el', `insert an element ahead of element ${i + 1}`, design.elements.length >= 35),
                button('remove-element', i, '×', `remove element ${i + 1}`, design.elements.length <= 1));
    });
  }

  fill(design) {
    const values = new Map([
      ['label::', design.label], ['units::', design.units], ['low::', shown(design.band.low)],
      ['high::', shown(design.band.high)], ['kind::', design.feed.kind],
      ['zo::', design.feed.zo !== undefined ? shown(design.feed.zo) : ''],
      ['driven::', design.feed.element !== undefined ? String(design.feed.element) : ''],
      ['boom.mounting::', design.boom?.mounting ?? 'none'],
      ['boom.diameter::', design.boom?.diameter !== undefined ? shown(design.boom.diameter) : ''],
    ]);
    const places = positionsOf(design);
    design.elements.forEach((e, i) => {
      values.set(`reflector:${i + 1}:`, derived(places[i] - places[0]));
      values.set(`full:${i + 1}:`, derived(2 * halfLengthOf(e)));
      if ('position' in e) values.set(`position:${i + 1}:`, shown(e.position));
      if ('spacing' in e) values.set(`spacing:${i + 1}:`, shown(e.spacing));
      e.tubes.forEach((t, j) => {
        values.set(`diameter:${i + 1}:${j + 1}`, shown(t.diameter));
        values.set(`length:${i + 1}:${j + 1}`, shown(t.length));
      });
    });
    for (const node of [...this.form.querySelectorAll('[data-key]'), ...this.table.querySelectorAll('[data-key]')]) {
      const v = values.get(node.dataset.key);
      if (v === undefined) continue;
      if (this.errors.has(node.dataset.key)) continue;
      // a held choice stays shown, in a control built anew too
      if (this.holding?.key === node.dataset.key) {
        node.value = this.holding.value;
        node.classList.add('held');
        continue;
      }
      if (node.dataset.committed !== v || node.value !== v) { node.value = v; node.dataset.committed = v; }
    }
  }
}

let ids = 0;
function describe(node) {
  const note = document.createElement('span');
  note.className = 'field-error';
  note.id = `field-error-${++ids}`;
  note.setAttribute('role', 'alert');
  note.hidden = true;
  node.setAttribute('aria-describedby', note.id);
  return note;
}

// A control of the design's own fields (not an element's), named by the field it edits.
function control(tag, name) {
  const node = document.createElement(tag);
  node.dataset.field = name;
  node.dataset.key = `${name}::`;
  node.name = name;
  return node;
}

function input(name, attrs) {
  const node = control('input', name);
  node.type = 'text';
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  return node;
}

function select(name, options) {
  const node = control('select', name);
  for (const [value, label] of options) node.add(new Option(label, value));
  return node;
}

function field(labelText, control) {
  const label = document.createElement('label');
  label.className = 'field';
  const span = document.createElement('span');
  span.textContent = labelText;
  label.append(span, control, describe(control));
  return label;
}

function cellInput(name, { element, tube }, aria, size = 7) {
  const wrap = document.createElement('span');
  wrap.className = 'cell';
  const node = document.createElement('input');
  node.type = 'text';
  node.inputMode = 'decimal';
  node.size = size;
  node.dataset.field = name;
  node.dataset.element = element;
  if (tube) node.dataset.tube = tube;
  node.dataset.key = `${name}:${element}:${tube ?? ''}`;
  node.setAttribute('aria-label', aria);
  wrap.append(node, describe(node));
  return wrap;
}

function button(action, i, label, title, disabled) {
  const b = document.createElement('button');
  b.type = 'button';
  b.dataset.action = action;
  b.dataset.element = i + 1;
  b.textContent = label;
  b.title = title;
  b.setAttribute('aria-label', title);
  b.disabled = disabled;
  return b;
}
