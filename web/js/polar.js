// A polar plot of one plane's pattern: forward at the top, angles clockwise, the levels in dB
// from each trace's strongest direction, on a linear dB radius or the ARRL log scale.

import { el, text, pathOf, startChart, boxOf } from './svg.js';

const S = 300, R = 120, CX = S / 2, CY = S / 2 + 10;
const RINGS = [0, -3, -10, -20, -30];
const LINEAR_RANGE = 40;

export function radiusOf(db, scale) {
  if (!Number.isFinite(db)) return 0;
  if (scale === 'arrl') return R * Math.pow(0.89, -Math.min(0, db) / 2);
  return R * Math.max(0, (LINEAR_RANGE + Math.min(0, db)) / LINEAR_RANGE);
}

// series: [{ name, colour, dash, levels: [dB], angles: [degrees] }]
export function drawPolar(svg, { title, scale, series }) {
  const place = startChart(svg, S, S + 20, title);
  const grid = el('g', { class: 'frame' }, svg);
  for (const ring of RINGS) el('circle', { cx: CX, cy: CY, r: radiusOf(ring, scale), class: ring === 0 ? 'axes' : 'grid' }, grid);
  for (let a = 0; a < 180; a += 30) {
    const t = a * Math.PI / 180;
    el('line', { x1: CX - R * Math.sin(t), y1: CY + R * Math.cos(t), x2: CX + R * Math.sin(t), y2: CY - R * Math.cos(t), class: 'grid' }, grid);
  }
  const traces = el('g', { class: 'traces' }, svg);
  for (const s of series) {
    if (!s.levels?.length) continue;
    const peak = Math.max(...s.levels.filter(Number.isFinite));
    const pts = [];
    const at = (deg, db) => {
      const r = radiusOf(db - peak, scale), t = deg * Math.PI / 180;
      return [CX + r * Math.sin(t), CY - r * Math.cos(t)];
    };
    // the plane is symmetric about the boom: the steps on one side, mirrored for the other
    for (let i = 0; i < s.levels.length; i++) pts.push(at(s.angles[i], s.levels[i]));
    for (let i = s.levels.length - 1; i >= 0; i--) pts.push(at(-s.angles[i], s.levels[i]));
    pts.push(pts[0]);
    el('path', { d: pathOf(pts), stroke: s.colour, 'stroke-dasharray': s.dash, class: 'trace', 'data-series': s.name }, traces);
    place.addLine(pts);
  }
  // ring labels where they cover no curve and no other label; a ring with no clear place has none
  const labels = el('g', { class: 'ring-labels' }, svg);
  for (const ring of RINGS) {
    const r = radiusOf(ring, scale);
    const t = text(labels, 0, 0, ring === 0 ? '0 dB' : String(ring));
    const candidates = [];
    for (const deg of [135, 225, 112, 248, 157, 203, 90, 270, 67, 293]) {
      const a = deg * Math.PI / 180;
      candidates.push({ x: CX + (r + 3) * Math.sin(a), y: CY - (r + 3) * Math.cos(a) + 4, anchor: deg < 180 ? 'start' : 'end' });
    }
    place.place(t, candidates);
  }
  const scaleName = text(svg, S - 4, 14, scale === 'arrl' ? 'ARRL scale' : 'linear dB', { 'text-anchor': 'end', class: 'axis-name' });
  place.addBox(boxOf(scaleName));
}
