// The design as the engine describes it, and the edits the page makes to it. Every edit returns a
// new design and leaves its argument as it was. A typed number is kept as typed (the engine's
// reader makes the single-precision value of it, as of a file); a dragged one is stored as the
// single-precision value it gives, so that it reads as a short decimal.

import { COMMA, local, unlocal } from './locale.js';

export const UNITS = ['in', 'mm', 'cm', 'm', 'ft'];
export const UNIT_NAMES = { in: 'inches', mm: 'millimetres', cm: 'centimetres', m: 'metres', ft: 'feet' };
// each unit in metres
export const METRES = { in: 0.0254, mm: 0.001, cm: 0.01, m: 1, ft: 0.3048 };
// the grid a dragged length or place is put on, in each unit: its number of decimals (0.01 in,
// 0.1 mm, 0.01 cm, 0.0001 m, 0.001 ft: each about a quarter of a millimetre or finer)
export const GRID_DECIMALS = { in: 2, mm: 1, cm: 2, m: 4, ft: 3 };

// `value` on the unit's grid, as the decimal a user would type.
export function onGrid(value, units) {
  const digits = GRID_DECIMALS[units] ?? 3;
  return Number(value.toFixed(digits));
}
// The arrow keys' steps on the drawing, in the design's unit: about a thousandth of the
// wavelength at the band's centre, rounded to a whole number of ten grid steps (one at the
// least), so that the fine step, a tenth of it, is itself on the unit's grid. Shift gives ten
// steps. For 430-440 MHz in mm: 0.69 mm gives a step of 1 mm, fine 0.1 mm; for 14-14.35 MHz in
// inches: 0.83 in gives 0.8 in, fine 0.08 in.
export function keySteps(design) {
  const grid = 10 ** -(GRID_DECIMALS[design.units] ?? 3);
  const centre = (design.band.low + design.band.high) / 2;
  const wavelength = 299.792458 / Math.abs(centre) / (METRES[design.units] ?? 1);
  const tens = Number.isFinite(wavelength) ? Math.max(1, Math.round(wavelength / 1000 / (10 * grid))) : 1;
  const digits = GRID_DECIMALS[design.units] ?? 3;
  return { step: Number((10 * tens * grid).toFixed(digits)), fine: Number((tens * grid).toFixed(digits)) };
}

// how the elements may be mounted on the boom, as a TOML design names it
export const MOUNTINGS = [['none', 'not through a metal boom'], ['insulated', 'through it, insulated'],
                          ['bonded', 'through it, bonded']];

export const clone = d => structuredClone(d);
export const float = Math.fround;

export function usesPositions(design) {
  return design.elements.length > 0 && 'position' in design.elements[0];
}

export function positionsOf(design) {
  if (usesPositions(design)) return design.elements.map(e => e.position);
  const p = [0];
  for (let i = 0; i + 1 < design.elements.length; i++) p.push(p[i] + design.elements[i].spacing);
  return p;
}

export function halfLengthOf(element) {
  return element.tubes.reduce((s, t) => s + t.length, 0);
}

// Moves element i to `position` along the boom. A design written with spacings keeps them: the
// spacings either side of the element change and every other element stays where it was.
// With `grid`, the element's place (or the spacing behind it) is put on the unit's grid; the
// spacing ahead of it takes what the two held together, so the element ahead stays put.
export function moveElement(design, i, position, { grid = false } = {}) {
  const d = clone(design);
  const g = v => (grid ? onGrid(v, design.units) : v);
  if (usesPositions(d)) {
    d.elements[i].position = float(g(position));
    return d;
  }
  const p = positionsOf(design);
  if (i === 0) {
    if (p.length > 1) d.elements[0].spacing = float(g(p[1] - position));
    return d;
  }
  const behind = g(position - p[i - 1]);
  d.elements[i - 1].spacing = float(behind);
  if (i + 1 < p.length) {
    const both = design.elements[i - 1].spacing + design.elements[i].spacing;
    d.elements[i].spacing = float(grid ? onGrid(onGrid(both, design.units) - behind, design.units) : p[i + 1] - position);
  }
  return d;
}

// Sets element i's length from the boom to its tip by changing its outermost tube.
// With `grid`, the outermost tube's length is put on the unit's grid.
export function setHalfLength(design, i, half, { grid = false } = {}) {
  const d = clone(design);
  const tubes = d.elements[i].tubes;
  const inner = tubes.slice(0, -1).reduce((s, t) => s + t.length, 0);
  const outer = half - inner;
  tubes[tubes.length - 1].length = float(grid ? onGrid(outer, design.units) : outer);
  return d;
}

export function setValue(design, where, value) {
  const d = clone(design);
  const { element, tube, field } = where;
  if (field === 'label' || field === 'units') d[field] = value;
  else if (field === 'low' || field === 'high') d.band[field] = value;
  else if (field === 'zo') d.feed.zo = value;
  else if (field === 'driven') d.feed.element = value;
  else if (field === 'kind') {
    // The fed element's gap stays what it was whichever way it is fed.
    const gap = design.feed.gap !== undefined ? { gap: design.feed.gap } : {};
    d.feed = value === 'single' ? { kind: 'single', element: Math.min(2, d.elements.length), ...gap }
                                : { kind: 'phased', zo: design.feed.zo ?? 50, ...gap };
  } else if (field === 'position' || field === 'spacing') d.elements[element - 1][field] = value;
  else if (field === 'diameter' || field === 'length') d.elements[element - 1].tubes[tube - 1][field] = value;
  else if (field === 'boom.mounting') d.boom = { ...d.boom, mounting: value };
  else if (field === 'boom.diameter') d.boom = { mounting: 'none', ...d.boom, diameter: value };
  else throw new Error(`no such field ${field}`);
  return d;
}

// Adds an element behind (the rear) or ahead of element i, a copy of it, half the gap to the
// neighbour away (or its own distance to the next one at the ends).
export function insertElement(design, i, ahead) {
  const d = clone(design);
  const p = positionsOf(design);
  const copy = clone(design.elements[i]);
  const n = p.length;
  let at;
  if (ahead) at = i + 1 < n ? (p[i] + p[i + 1]) / 2 : p[i] + (n > 1 ? p[i] - p[i - 1] : 12);
  else at = i > 0 ? (p[i - 1] + p[i]) / 2 : p[i] - (n > 1 ? p[1] - p[0] : 12);
  const index = ahead ? i + 1 : i;
  // a single feed stays on the element it was on, which the new one may push forward
  if (d.feed.kind === 'single' && d.feed.element >= index + 1) d.feed.element += 1;
  if (usesPositions(d)) {
    copy.position = float(Math.max(0, at));
    d.elements.splice(index, 0, copy);
    return d;
  }
  const q = [...p];
  q.splice(index, 0, at);
  const base = Math.min(...q);
  d.elements.splice(index, 0, copy);
  return withSpacings(d, q.map(v => v - base));
}

// Whether inserting an element ahead of element i (0-based) or removing element i would put
// another element into the phased pair, which is always elements 2 and 3; a single feed instead
// follows its element, and only the removal of the driven element itself moves it.
export function movesFeed(design, action, i) {
  if (action !== 'insert-ahead' && action !== 'remove-element') return false;
  if (design.feed.kind === 'phased') return action === 'insert-ahead' ? i + 1 <= 2 : i <= 2;
  return action === 'remove-element' && design.feed.element === i + 1;
}

export function removeElement(design, i) {
  const d = clone(design);
  const p = positionsOf(design);
  d.elements.splice(i, 1);
  p.splice(i, 1);
  if (d.feed.kind === 'single' && d.feed.element > i + 1) d.feed.element -= 1;
  if (d.feed.kind === 'single' && d.feed.element > d.elements.length) d.feed.element = d.elements.length;
  return usesPositions(design) ? d : withSpacings(d, p);
}

function withSpacings(d, p) {
  d.elements.forEach((e, k) => {
    delete e.position;
    if (k + 1 < p.length) e.spacing = float(p[k + 1] - p[k]); else delete e.spacing;
  });
  return d;
}

export function addTube(design, i) {
  const d = clone(design);
  const tubes = d.elements[i].tubes;
  const last = tubes[tubes.length - 1];
  tubes.push({ diameter: float(last.diameter * 0.8), length: float(Math.max(last.length / 4, 1e-3)) });
  return d;
}

export function removeTube(design, i) {
  const d = clone(design);
  const tubes = d.elements[i].tubes;
  if (tubes.length > 1) {
    const gone = tubes.pop();
    tubes[tubes.length - 1].length = float(tubes[tubes.length - 1].length + gone.length);
  }
  return d;
}

// The number a user typed: a plain finite decimal (with a decimal comma where the user's
// language writes one), or the reason it is not one.
export function parseNumber(textValue) {
  const typed = String(textValue).trim();
  const s = unlocal(typed);
  // a sign is part of the number: whether the field takes one below 0 is the engine's to say
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(s)) {
    return { error: !COMMA && /^[+-]?\d*,\d+$/.test(typed) ? `must be a number, with a point before its decimals (${typed.replace(',', '.')})` : 'must be a number' };
  }
  const v = Number(s);
  if (!Number.isFinite(v)) return { error: 'must be a finite number' };
  return { value: v };
}

// A length the page works out from the design's (a sum of tubes, of spacings), as a decimal of
// seven significant figures, about what the single-precision values it is made of hold.
export function derived(v) {
  if (!Number.isFinite(v)) return String(v);
  return local(String(Number(v.toPrecision(7))));
}

// The shortest decimal that reads back as the same single-precision value, for the fields.
export function shortest(v) {
  if (!Number.isFinite(v)) return String(v);
  for (let p = 1; p <= 9; p++) {
    const s = Number(v.toPrecision(p));
    if (Math.fround(s) === v) return String(s);
  }
  return String(v);
}
