// The elements on the boom, drawn to scale (one scale for both directions), rear at the left.
// Drag an element along the boom, or either of its tips to change its length (the outermost
// tube), the tip following the pointer at the drawing's scale, or a tenth as fast with Alt or Ctrl
// held; with the keyboard, arrows left and right move the focused element, up and down change
// its length, by a step of about a thousandth of the wavelength at the band's centre (Shift for
// ten steps, Alt or Ctrl for a tenth of one). Every design it makes is offered to the page's one
// door (handlers.accepts): a drag or a key that would take the design past what the engine takes
// stops at that limit.

import { el, text, clear, Placement, boxOf } from './svg.js';
import { positionsOf, halfLengthOf, moveElement, setHalfLength, keySteps, onGrid, GRID_DECIMALS, shortest } from './design.js';

const W = 900, H = 250, MX = 30, MY = 22;

function set(node, attrs) {
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
}

export class BoomView {
  // handlers: { accepts(design) -> bool, atLimit(design refused), preview(design, eventTime),
  //             endPreview(), cancelPreview(), change(design) }
  constructor(svg, handlers) {
    this.svg = svg;
    this.handlers = handlers;
    this.frozen = null;
    this.drag = null;
    svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
    svg.addEventListener('pointerdown', e => this.down(e));
    svg.addEventListener('pointermove', e => this.move(e));
    svg.addEventListener('pointerup', e => this.up(e));
    svg.addEventListener('pointercancel', () => this.cancel());
    svg.addEventListener('lostpointercapture', () => this.up());
    svg.addEventListener('keydown', e => this.key(e));
    // the drawing's units per screen pixel, followed as the window changes (read here, not while
    // drawing, so that a redraw never waits for the page's layout)
    this.unitsPerPixel = 1;
    new ResizeObserver(([entry]) => {
      const width = entry.contentRect.width;
      const k = width > 0 ? W / width : 1;
      if (Math.abs(k - this.unitsPerPixel) > 1e-3) { this.unitsPerPixel = k; if (this.design && !this.drag) this.draw(this.design); }
    }).observe(svg);
  }

  scaleFor(design) {
    const p = positionsOf(design);
    const lo = Math.min(...p), hi = Math.max(...p);
    const half = Math.max(...design.elements.map(halfLengthOf));
    const span = Math.max(hi - lo, 1e-9);
    const s = Math.min((W - 2 * MX) / span, (H / 2 - MY) / half);
    const origin = MX + ((W - 2 * MX) - span * s) / 2 - lo * s;
    return { s, origin };
  }

  // Builds the drawing's nodes when the beam's shape changes and otherwise only moves them, so
  // a drag redraws without making the page anew (and the dragged element keeps its focus).
  draw(design) {
    this.design = design;
    const { s, origin } = this.frozen ?? this.scaleFor(design);
    this.s = s; this.origin = origin;
    const driven = i => design.feed.kind === 'single' ? design.feed.element === i + 1 : (i === 1 || i === 2);
    const shape = JSON.stringify(design.elements.map((e, i) => [e.tubes.length, driven(i)]));
    if (shape !== this.shape) this.build(design, driven, shape);
    const cy = H / 2;
    const p = positionsOf(design);
    const place = new Placement();
    // an element is easy to catch at any window size: some 12 screen pixels wide, tips as much
    const k = this.unitsPerPixel;
    const grip = Math.max(12, 12 * k), tip = Math.max(6, 6 * k);
    set(this.boom, { x1: origin + Math.min(...p) * s, x2: origin + Math.max(...p) * s });
    place.addBox(boxOf(this.arrow));
    design.elements.forEach((element, i) => {
      const n = this.nodes[i];
      const x = origin + p[i] * s;
      const half = halfLengthOf(element);
      set(n.g, { 'aria-valuenow': p[i], 'aria-label': `element ${i + 1}`,
                 'aria-valuetext': `at ${shortest(p[i])} ${design.units}, ${shortest(half)} ${design.units} each side` });
      set(n.hit, { x: x - grip / 2, y: cy - half * s - tip, width: grip, height: 2 * (half * s + tip) });
      let r = 0;
      element.tubes.forEach((tube, j) => {
        const w = Math.max(1.5, tube.diameter * s);
        n.tubes[j].forEach((line, k) => {
          const sign = k === 0 ? -1 : 1;
          set(line, { x1: x, x2: x, y1: cy + sign * r * s, y2: cy + sign * (r + tube.length) * s, 'stroke-width': w });
        });
        r += tube.length;
      });
      n.tips.forEach((t, j) => set(t, { cx: x, cy: cy + (j % 2 === 0 ? -1 : 1) * half * s, r: j < 2 ? 4 : tip }));
      place.addLine([[x, cy - half * s], [x, cy + half * s]]);
      place.addBox({ x: x - 4, y: cy - half * s - 4, w: 8, h: 7 });
      place.addBox({ x: x - 4, y: cy + half * s - 4, w: 8, h: 8 });
      n.g.append(n.label);
      place.place(n.label, [{ x, y: cy - half * s - 7 }, { x, y: cy + half * s + 14 }]);
    });
  }

  build(design, driven, shape) {
    const focused = this.svg.contains(document.activeElement) ? document.activeElement.dataset?.element : null;
    clear(this.svg);
    this.shape = shape;
    this.boom = el('line', { y1: H / 2, y2: H / 2, class: 'boom' }, this.svg);
    this.arrow = text(this.svg, W - 4, H - 6, 'forward →', { 'text-anchor': 'end', class: 'axis-name' });
    this.nodes = design.elements.map((element, i) => {
      const g = el('g', { class: `element${driven(i) ? ' driven' : ''}`, tabindex: 0, role: 'slider', 'data-drag': 'move',
                          'data-element': i + 1 }, this.svg);
      const hit = el('rect', { class: 'hit' }, g);
      const tubes = element.tubes.map(() => [el('line', { class: 'tube' }, g), el('line', { class: 'tube' }, g)]);
      // each tip drawn small, and caught by a larger circle that is not drawn
      const tips = [el('circle', { class: 'tip' }, g), el('circle', { class: 'tip' }, g),
                    el('circle', { class: 'tip-grip', 'data-drag': 'tip' }, g), el('circle', { class: 'tip-grip', 'data-drag': 'tip' }, g)];
      const label = text(g, 0, 0, String(i + 1), { 'text-anchor': 'middle', class: 'element-number' });
      return { g, hit, tubes, tips, label };
    });
    if (focused) this.svg.querySelector(`[data-element="${focused}"]`)?.focus({ preventScroll: true });
  }

  point(e) {
    const m = this.svg.getScreenCTM().inverse();
    const q = new DOMPoint(e.clientX, e.clientY).matrixTransform(m);
    return [q.x, q.y];
  }

  down(e) {
    const handle = e.target.closest('[data-drag]');
    if (!handle || e.button !== 0) return;
    const i = Number(handle.closest('[data-element]').dataset.element) - 1;
    const start = this.point(e);
    const kind = handle.dataset.drag;
    const position = positionsOf(this.design)[i], half = halfLengthOf(this.design.elements[i]);
    // a tip lengthens the element as it moves away from the boom on its own side, and past the
    // boom only shortens it to the least it can be
    const value = kind === 'move' ? position : half;
    this.drag = { i, kind, last: start, design: this.design, side: start[1] < H / 2 ? -1 : 1, value, target: value };
    this.frozen = { s: this.s, origin: this.origin };
    this.svg.setPointerCapture(e.pointerId);
    handle.closest('[data-element]').focus({ preventScroll: true });
    e.preventDefault();
  }

  move(e) {
    if (!this.drag) return;
    const [x, y] = this.point(e);
    const d = this.drag;
    // the pointer's motion since the last event, at the drawing's scale, or a tenth of it for
    // fine work (so the modifier may be taken up or let go in the middle of a drag)
    const fine = e.altKey || e.ctrlKey ? 0.1 : 1;
    d.target += fine * (d.kind === 'move' ? x - d.last[0] : d.side * (y - d.last[1])) / this.frozen.s;
    d.last = [x, y];
    const target = d.target;
    const make = d.kind === 'move' ? v => this.moved(d.design, d.i, v, true) : v => this.lengthened(d.design, d.i, v, true);
    const next = this.furthest(make, d.value, target);
    if (!next) return;
    d.value = next.value;
    this.handlers.preview(next.design, e.timeStamp);
  }

  // The design `make(v)` for the v furthest from `from` toward `target` that the engine takes
  // (found by halving, to a tenth of the unit's grid), or null where none is.
  furthest(make, from, target) {
    const accepts = m => m !== null && this.handlers.accepts(m);
    const at = make(target);
    if (accepts(at)) return { value: target, design: at };
    if (at !== null) this.handlers.atLimit?.(at);
    const grid = 10 ** -(GRID_DECIMALS[this.design.units] ?? 3);
    let ok = from, bad = target;
    for (let k = 0; k < 60 && Math.abs(bad - ok) > grid / 10; k++) {
      const mid = (ok + bad) / 2;
      if (accepts(make(mid))) ok = mid; else bad = mid;
    }
    // on the grid the limit may round past the last value taken: one step back
    for (const v of [ok, ok - Math.sign(target - from) * grid]) {
      const m = make(v);
      if (accepts(m)) return { value: v, design: m };
    }
    return null;
  }

  up() {
    if (!this.drag) return;
    this.drag = null;
    this.frozen = null;
    this.handlers.endPreview();
  }

  cancel() {
    if (!this.drag) return;
    this.drag = null;
    this.frozen = null;
    this.handlers.cancelPreview();
  }

  // Keeps the element between its neighbours, so a drag never reorders the beam.
  moved(design, i, position, grid = false) {
    const p = positionsOf(design);
    const gap = Math.max(...design.elements[i].tubes.map(t => t.diameter));
    const lo = i > 0 ? p[i - 1] + gap : -Infinity;
    const hi = i + 1 < p.length ? p[i + 1] - gap : Infinity;
    if (lo > hi) return null;
    const clamped = Math.min(hi, Math.max(lo, position));
    const floor = i === 0 && 'position' in design.elements[0] ? 0 : -Infinity;
    return moveElement(design, i, Math.max(floor, clamped), { grid });
  }

  lengthened(design, i, half, grid = false) {
    const tubes = design.elements[i].tubes;
    const inner = tubes.slice(0, -1).reduce((s, t) => s + t.length, 0);
    const least = tubes[tubes.length - 1].diameter;
    return setHalfLength(design, i, Math.max(inner + least, half), { grid });
  }

  key(e) {
    const g = e.target.closest?.('[data-element]');
    if (!g || this.drag) return;
    const i = Number(g.dataset.element) - 1;
    const design = this.design;
    const steps = keySteps(design);
    const step = e.altKey || e.ctrlKey ? steps.fine : steps.step * (e.shiftKey ? 10 : 1);
    // a figure on the unit's grid stays on it (the steps are on it too); one off it, as a file
    // may give it, moves by the step and no more
    const grid = v => Math.fround(onGrid(v, design.units)) === Math.fround(v);
    let next = null;
    if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
      const from = positionsOf(design)[i];
      const on = grid(from);
      next = this.furthest(v => this.moved(design, i, v, on), from, from + (e.key === 'ArrowRight' ? step : -step));
    } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      const from = halfLengthOf(design.elements[i]);
      const tubes = design.elements[i].tubes;
      const on = grid(tubes[tubes.length - 1].length);
      next = this.furthest(v => this.lengthened(design, i, v, on), from, from + (e.key === 'ArrowUp' ? step : -step));
    } else return;
    e.preventDefault();
    if (next) this.handlers.change(next.design);
  }
}
