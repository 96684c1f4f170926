// A polar plot of one plane's pattern: forward at the top, angles clockwise and marked every 30
// degrees off the front, on a linear dB radius or the ARRL log scale. Every trace is drawn on one
// scale, in dB from the strongest direction of all the traces shown (its gain, dBi, said in the
// corner), so that a design with less gain is drawn smaller. Drawn at the size it is shown.

import { el, text, pathOf, startChart, boxOf, widthOf } from './svg.js';

const RINGS = [0, -3, -10, -20, -30];
const LINEAR_RANGE = 40;
const ANGLES = [0, 30, 60, 90, 120, 150, 180];

// The radius of `db` (at most 0, from the plot's reference) as a fraction of the outer ring.
export function radiusOf(db, scale) {
  if (!Number.isFinite(db)) return 0;
  if (scale === 'arrl') return Math.pow(0.89, -Math.min(0, db) / 2);
  return Math.max(0, (LINEAR_RANGE + Math.min(0, db)) / LINEAR_RANGE);
}

// series: [{ name, colour, dash, dbi: [dBi], angles: [degrees off the front] }]
export function drawPolar(svg, { title, scale, series }) {
  const S = widthOf(svg, 300);
  const H = S + 32;
  const R = S / 2 - (S < 240 ? 24 : 30), CX = S / 2, CY = H / 2 + 6;
  const place = startChart(svg, S, H, title);
  const grid = el('g', { class: 'frame' }, svg);
  for (const ring of RINGS) el('circle', { cx: CX, cy: CY, r: R * radiusOf(ring, scale), class: ring === 0 ? 'axes' : 'grid' }, grid);
  for (let a = 0; a < 180; a += 30) {
    const t = a * Math.PI / 180;
    el('line', { x1: CX - R * Math.sin(t), y1: CY + R * Math.cos(t), x2: CX + R * Math.sin(t), y2: CY - R * Math.cos(t), class: 'grid' }, grid);
  }
  // the common reference: the strongest direction of every trace
  const shown = series.filter(s => s.dbi?.some(Number.isFinite));
  const reference = shown.length ? Math.max(...shown.flatMap(s => s.dbi.filter(Number.isFinite))) : null;
  const at = (deg, dbi) => {
    const r = R * radiusOf(dbi - reference, scale), t = deg * Math.PI / 180;
    return [CX + r * Math.sin(t), CY - r * Math.cos(t)];
  };
  const traces = el('g', { class: 'traces' }, svg);
  for (const s of shown) {
    const pts = [];
    // the plane is symmetric about the boom: the steps on one side, mirrored for the other
    for (let i = 0; i < s.dbi.length; i++) pts.push(at(s.angles[i], s.dbi[i]));
    for (let i = s.dbi.length - 1; i >= 0; i--) pts.push(at(-s.angles[i], s.dbi[i]));
    pts.push(pts[0]);
    el('path', { d: pathOf(pts), stroke: s.colour, 'stroke-dasharray': s.dash, class: 'trace', 'data-series': s.name }, traces);
    place.addLine(pts);
  }
  // the angle marks, just outside the outer ring, both sides of the boom
  const marks = el('g', { class: 'angle-labels' }, svg);
  for (const deg of ANGLES) {
    for (const side of deg === 0 || deg === 180 ? [1] : [1, -1]) {
      const a = side * deg * Math.PI / 180;
      const x = CX + (R + 4) * Math.sin(a), y = CY - (R + 4) * Math.cos(a);
      const anchor = deg === 0 || deg === 180 ? 'middle' : side > 0 ? 'start' : 'end';
      const dy = deg === 0 ? -2 : deg === 180 ? 11 : 4;
      const t = text(marks, x, y + dy, `${deg}°`, { 'text-anchor': anchor, class: 'angle-mark' });
      place.place(t, [{ x, y: y + dy, anchor }]);
    }
  }
  // ring labels where they cover no curve and no other label; a ring with no clear place has none
  const labels = el('g', { class: 'ring-labels' }, svg);
  for (const ring of RINGS) {
    const r = R * radiusOf(ring, scale);
    const t = text(labels, 0, 0, ring === 0 ? '0 dB' : String(ring));
    const candidates = [];
    for (const deg of [135, 225, 112, 248, 157, 203, 67, 293]) {
      const a = deg * Math.PI / 180;
      candidates.push({ x: CX + (r + 3) * Math.sin(a), y: CY - (r + 3) * Math.cos(a) + 4, anchor: deg < 180 ? 'start' : 'end' });
    }
    place.place(t, candidates);
  }
  const scaleName = text(svg, S - 4, 14, scale === 'arrl' ? 'ARRL scale' : 'linear dB', { 'text-anchor': 'end', class: 'axis-name' });
  place.addBox(boxOf(scaleName));
  if (reference !== null) {
    const ref = text(svg, S - 4, H - 4, `0 dB = ${reference.toFixed(2)} dBi`, { 'text-anchor': 'end', class: 'axis-name reference' });
    place.addBox(boxOf(ref));
  }
  svg.chartData = { kind: 'polar', cx: CX, cy: CY, r: R, scale, reference, series: shown, width: S, height: H };
}
