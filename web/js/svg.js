// Small helpers for drawing SVG: element creation, axis ticks, text measured by the browser and
// placed where it covers nothing already drawn.

export const NS = 'http://www.w3.org/2000/svg';

export function el(name, attrs = {}, parent = null) {
  const node = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attrs)) if (v !== undefined && v !== null) node.setAttribute(k, v);
  if (parent) parent.appendChild(node);
  return node;
}

// The font of each kind of label. Set on the text itself and measured with the same font on a
// canvas, so placing a label needs no layout of the page (which a drag would pay for each time).
const FAMILY = '"DejaVu Sans", sans-serif';
const FONTS = { 'chart-title': [12, 'bold'], 'element-number': [10, 'normal'], 'cursor-mhz': [11, 'bold'], 'cursor-angle': [11, 'bold'] };
const measurer = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1).getContext('2d') : null;

export function text(parent, x, y, content, attrs = {}) {
  const [size, weight] = FONTS[attrs.class] ?? [11, 'normal'];
  const node = el('text', { x, y, 'font-size': size, 'font-weight': weight, ...attrs }, parent);
  node.textContent = content;
  return node;
}

export function clear(node) {
  while (node.firstChild) node.removeChild(node.firstChild);
}

// Empties a chart's <svg> for drawing it again at the given size, with its title; returns the
// placement of its labels, the title's box already in it.
export function startChart(svg, width, height, title) {
  clear(svg);
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', title);
  const place = new Placement();
  place.addBox(boxOf(text(svg, 4, 14, title, { class: 'chart-title' })));
  return place;
}

// Round tick steps (1, 2, 5 times a power of ten) covering [lo, hi] with about `count` intervals.
export function ticks(lo, hi, count = 5) {
  if (!(hi > lo)) { const d = Math.abs(lo) > 0 ? Math.abs(lo) * 0.1 : 1; lo -= d; hi += d; }
  const raw = (hi - lo) / count;
  const mag = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map(m => m * mag).find(s => s >= raw * 0.999);
  const start = Math.floor(lo / step + 1e-9) * step;
  const end = Math.ceil(hi / step - 1e-9) * step;
  const values = [];
  for (let v = start; v <= end + step * 1e-6; v += step) values.push(Math.abs(v) < step * 1e-9 ? 0 : v);
  const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
  return { values, lo: start, hi: end, step, digits };
}

// A label's box in the drawing's units, from its text, font, place and anchor.
export function boxOf(node) {
  if (!measurer) {
    const b = node.getBBox();
    return { x: b.x, y: b.y, w: b.width, h: b.height };
  }
  const size = Number(node.getAttribute('font-size'));
  measurer.font = `${node.getAttribute('font-weight')} ${size}px ${FAMILY}`;
  const m = measurer.measureText(node.textContent);
  const x = Number(node.getAttribute('x')), y = Number(node.getAttribute('y'));
  const anchor = node.getAttribute('text-anchor') ?? 'start';
  const left = anchor === 'middle' ? x - m.width / 2 : anchor === 'end' ? x - m.width : x;
  return { x: left, y: y - m.fontBoundingBoxAscent, w: m.width, h: m.fontBoundingBoxAscent + m.fontBoundingBoxDescent };
}

export function overlaps(a, b, pad = 1) {
  return a.x < b.x + b.w + pad && b.x < a.x + a.w + pad && a.y < b.y + b.h + pad && b.y < a.y + a.h + pad;
}

// Does the segment p-q cross or touch the box (grown by pad)?
export function segmentHitsBox(p, q, box, pad = 1) {
  const x0 = box.x - pad, x1 = box.x + box.w + pad, y0 = box.y - pad, y1 = box.y + box.h + pad;
  let t0 = 0, t1 = 1;
  const dx = q[0] - p[0], dy = q[1] - p[1];
  for (const [pp, qq] of [[-dx, p[0] - x0], [dx, x1 - p[0]], [-dy, p[1] - y0], [dy, y1 - p[1]]]) {
    if (pp === 0) { if (qq < 0) return false; continue; }
    const r = qq / pp;
    if (pp < 0) { if (r > t1) return false; if (r > t0) t0 = r; } else { if (r < t0) return false; if (r < t1) t1 = r; }
  }
  return true;
}

// Keeps what a drawing has placed so far (label boxes and curve polylines) so a new label can be
// set where it covers neither.
export class Placement {
  constructor() { this.boxes = []; this.lines = []; }
  addLine(points) { if (points.length > 1) this.lines.push(points); }
  addBox(box) { this.boxes.push(box); }
  clear(box) {
    if (this.boxes.some(b => overlaps(b, box))) return false;
    for (const line of this.lines) {
      for (let i = 1; i < line.length; i++) if (segmentHitsBox(line[i - 1], line[i], box)) return false;
    }
    return true;
  }
  // Tries each candidate position for the text node; keeps the first clear one, else removes it.
  place(node, candidates, anchorOf = c => c) {
    for (const c of candidates) {
      const { x, y, anchor } = anchorOf(c);
      node.setAttribute('x', x);
      node.setAttribute('y', y);
      if (anchor) node.setAttribute('text-anchor', anchor);
      const box = boxOf(node);
      if (this.clear(box)) { this.addBox(box); return true; }
    }
    node.remove();
    return false;
  }
}

// The path through the points, the pen lifted over each point not defined.
export function pathOf(points) {
  return runsOf(points).map(run => run.map((p, i) => `${i ? 'L' : 'M'}${p[0].toFixed(2)},${p[1].toFixed(2)}`).join('')).join('');
}

// Splits a list of points (null where undefined) into the runs the path draws, for the placement.
export function runsOf(points) {
  const runs = [];
  let run = [];
  for (const p of points) {
    if (!p || !Number.isFinite(p[0]) || !Number.isFinite(p[1])) { if (run.length) runs.push(run); run = []; continue; }
    run.push(p);
  }
  if (run.length) runs.push(run);
  return runs;
}

// Each chart is drawn at the size it is shown, one unit of its drawing a pixel of the page, so
// that its labels keep their size whatever the width of the window. The widths are watched (a
// ResizeObserver, which lays out nothing of its own) and a chart whose width changed is drawn
// again by `redraw`.
const widths = new WeakMap();

export function widthOf(svg, fallback) {
  let w = widths.get(svg);
  if (w === undefined) {
    w = Math.round(svg.getBoundingClientRect().width) || fallback;
    widths.set(svg, w);
  }
  return Math.max(120, w);
}

export function watchWidths(svgs, redraw) {
  if (typeof ResizeObserver !== 'function') return;
  const observer = new ResizeObserver(entries => {
    let changed = false;
    for (const e of entries) {
      const w = Math.round(e.contentRect.width);
      if (w > 0 && widths.get(e.target) !== w) { widths.set(e.target, w); changed = true; }
    }
    if (changed) redraw();
  });
  for (const svg of svgs) observer.observe(svg);
}
