// The cursor of every chart: under the pointer, the value each trace has there, read off the
// chart as it was last drawn (its chartData). On a sweep chart, the frequency under the pointer
// (a sweep point's own within 3 pixels of it) and each trace's value there, along the line drawn
// between the points; a click picks that frequency for the patterns. On the Smith chart, the
// impedance and SWR under the pointer and the nearest sweep point; on a polar plot, the angle
// off the front, the level of the ring under the pointer and each trace's level at that angle.

import { el, text, boxOf } from './svg.js';

const SNAP = 3;

// The value of a trace's [[mhz, value]] points at `mhz`, straight between the two points about it.
export function valueAt(points, mhz) {
  for (let i = 0; i < points.length; i++) {
    const [x, y] = points[i];
    if (x === mhz) return y;
    const next = points[i + 1];
    if (!next) break;
    const lo = Math.min(x, next[0]), hi = Math.max(x, next[0]);
    if (mhz > lo && mhz < hi) {
      if (y === null || next[1] === null) return null;
      return y + (next[1] - y) * (mhz - x) / (next[0] - x);
    }
  }
  return null;
}

// The frequency under the pointer at `x` on a sweep chart: a sweep point's within SNAP pixels.
export function mhzUnder(data, x) {
  const xs = data.series[0]?.points.map(p => p[0]) ?? [];
  let best = null;
  for (const f of xs) if (Math.abs(data.px(f) - x) <= SNAP && (best === null || Math.abs(data.px(f) - x) < Math.abs(data.px(best) - x))) best = f;
  if (best !== null) return best;
  const f = data.mhzAt(x);
  const lo = Math.min(...xs), hi = Math.max(...xs);
  return Math.max(lo, Math.min(hi, f));
}

const fixed = (v, d) => (v === null || v === undefined || !Number.isFinite(v)) ? '–' : v.toFixed(d);

function readout(svg, data, lines, x, y) {
  svg.querySelector('g.cursor')?.remove();
  const g = el('g', { class: 'cursor', 'pointer-events': 'none' }, svg);
  if (data.kind === 'freq') el('line', { x1: x, x2: x, y1: data.plot.y0, y2: data.plot.y1, class: 'cursor-line' }, g);
  const back = el('rect', { class: 'cursor-back', rx: 3 }, g);
  const nodes = lines.map((line, i) => text(g, 0, 0, line.text, { class: line.class, fill: line.colour, 'data-series': line.series }));
  const widths = nodes.map(n => boxOf(n).w);
  const w = Math.max(...widths) + 8, h = lines.length * 13 + 6;
  // beside the pointer, on the side with room, inside the drawing
  let left = x + 10;
  if (left + w > data.width - 2) left = x - 10 - w;
  left = Math.max(2, left);
  let top = Math.max(2, Math.min(data.height - h - 2, y - h / 2));
  if (data.kind === 'freq') top = data.plot.y0 + 2;
  back.setAttribute('x', left); back.setAttribute('y', top);
  back.setAttribute('width', w); back.setAttribute('height', h);
  nodes.forEach((n, i) => { n.setAttribute('x', left + 4); n.setAttribute('y', top + 14 + i * 13); });
}

function freqLines(data, x) {
  const mhz = mhzUnder(data, x);
  const lines = [{ text: `${mhz.toFixed(3)} MHz`, class: 'cursor-mhz' }];
  for (const s of data.series) {
    const v = valueAt(s.points, mhz);
    lines.push({ text: `${s.label ? `${s.label} ` : ''}${fixed(v, data.digits)} ${data.unit}`.trim(), class: 'cursor-value', colour: s.colour, series: s.name });
  }
  return { mhz, lines, x: data.px(mhz) };
}

function smithLines(data, x, y) {
  const gr = (x - data.cx) / data.r, gi = -(y - data.cy) / data.r;
  const m = Math.hypot(gr, gi);
  if (m >= 1) return null;
  // z = z0 (1 + G) / (1 - G)
  const dr = 1 - gr, di = -gi, q = dr * dr + di * di;
  const nr = 1 + gr, ni = gi;
  const r = data.z0 * (nr * dr + ni * di) / q, xx = data.z0 * (ni * dr - nr * di) / q;
  const x1 = Math.round(xx * 10) / 10;
  const lines = [
    { text: `${fixed(r, 1)} ${x1 < 0 ? '−' : '+'} j${fixed(Math.abs(x1), 1)} Ω`, class: 'cursor-value' },
    { text: `SWR ${fixed((1 + m) / (1 - m), 2)}`, class: 'cursor-value' },
  ];
  let near = null;
  for (const s of data.series) {
    s.impedances.forEach((z, n) => {
      if (!z) return;
      const zr = z.r - data.z0, zd = z.r + data.z0, qq = zd * zd + z.x * z.x;
      if (!(qq > 0)) return;
      const [px, py] = data.G((zr * zd + z.x * z.x) / qq, (z.x * zd - zr * z.x) / qq);
      const d = Math.hypot(px - x, py - y);
      if (d <= 8 && (!near || d < near.d)) near = { d, s, z, mhz: s.mhz?.[n] };
    });
  }
  if (near) {
    lines.push({ text: `${near.mhz !== undefined ? `${near.mhz.toFixed(3)} MHz: ` : ''}${fixed(near.z.r, 2)} ${near.z.x < 0 ? '−' : '+'} j${fixed(Math.abs(near.z.x), 2)}`,
                 class: 'cursor-value', colour: near.s.colour, series: near.s.name });
  }
  return lines;
}

// The dB below the outer ring of a radius, as a fraction of it, on the plot's scale.
export function dbOfRadius(fraction, scale) {
  if (scale === 'arrl') return fraction > 0 ? -2 * Math.log(fraction) / Math.log(0.89) : -Infinity;
  return fraction * 40 - 40;
}

function polarLines(data, x, y) {
  const dx = x - data.cx, dy = y - data.cy;
  const rho = Math.hypot(dx, dy) / data.r;
  if (rho > 1.02 || data.reference === null) return null;
  const angle = Math.abs(Math.atan2(dx, -dy) * 180 / Math.PI);
  const lines = [
    { text: `${angle.toFixed(0)}° off the front`, class: 'cursor-angle' },
    { text: `ring ${fixed(dbOfRadius(Math.min(1, rho), data.scale), 1)} dB`, class: 'cursor-value' },
  ];
  for (const s of data.series) {
    let k = 0;
    for (let i = 1; i < s.angles.length; i++) if (Math.abs(s.angles[i] - angle) < Math.abs(s.angles[k] - angle)) k = i;
    const dbi = s.dbi[k];
    lines.push({ text: `${fixed(dbi - data.reference, 1)} dB (${fixed(dbi, 2)} dBi)`, class: 'cursor-value', colour: s.colour, series: s.name });
  }
  return lines;
}

const inPlot = (d, p) => p.x >= d.plot.x0 - SNAP && p.x <= d.plot.x1 + SNAP && p.y >= d.plot.y0 && p.y <= d.plot.y1 + 20;

// The readout of the chart for the pointer at `p` (the chart's own units), or none.
function show(svg, p) {
  const d = svg.chartData;
  if (!d) return;
  if (d.kind === 'freq') {
    if (!inPlot(d, p) || !d.series.length) { svg.querySelector('g.cursor')?.remove(); return; }
    const { lines, x } = freqLines(d, p.x);
    readout(svg, d, lines, x, p.y);
    return;
  }
  const lines = d.kind === 'smith' ? smithLines(d, p.x, p.y) : polarLines(d, p.x, p.y);
  if (!lines) { svg.querySelector('g.cursor')?.remove(); return; }
  readout(svg, d, lines, p.x, p.y);
}

// After the charts are drawn again (a frequency picked, the design changed), the readout of the
// chart the pointer rests on, at once, from the new drawing.
export function refreshCursors(svgs) {
  for (const svg of svgs) if (svg.pointerAt) show(svg, svg.pointerAt);
}

// Follows the pointer over each chart of `svgs`; `pick(mhz)` is called with the frequency a
// click on a sweep chart picks.
export function attachCursors(svgs, pick) {
  for (const svg of svgs) {
    const local = e => new DOMPoint(e.clientX, e.clientY).matrixTransform(svg.getScreenCTM().inverse());
    svg.addEventListener('pointermove', e => {
      svg.pointerAt = local(e);
      show(svg, svg.pointerAt);
    });
    svg.addEventListener('pointerleave', () => {
      svg.pointerAt = null;
      svg.querySelector('g.cursor')?.remove();
    });
    svg.addEventListener('click', e => {
      const d = svg.chartData;
      if (d?.kind !== 'freq' || !d.series.length) return;
      const p = local(e);
      if (inPlot(d, p)) pick(mhzUnder(d, p.x));
    });
  }
}
