// The Smith chart of the feed impedance across the band, normalised to the chosen Z0, with the
// circle of SWR 2; each trace from its first sweep point (dot) to its last (square), and ringed
// where it stands at the frequency of the patterns. Drawn at the size it is shown.

import { el, text, pathOf, startChart, widthOf } from './svg.js';

let clipCount = 0;

export function reflection(z, z0) {
  if (!z || !Number.isFinite(z.r) || !Number.isFinite(z.x)) return null;
  const nr = z.r - z0, ni = z.x, dr = z.r + z0, di = z.x;
  const q = dr * dr + di * di;
  if (!(q > 0)) return null;
  return { re: (nr * dr + ni * di) / q, im: (ni * dr - nr * di) / q };
}

// series: [{ name, colour, dash, impedances: [{ r, x } or null], marked?: { r, x } }]
export function drawSmith(svg, { title, z0, series }) {
  const S = widthOf(svg, 300);
  const R = S / 2 - 12, CX = S / 2, CY = S / 2 + 16;
  const place = startChart(svg, S, S + 24, title);
  const id = `smith-clip-${++clipCount}`;
  const defs = el('defs', {}, svg);
  const cp = el('clipPath', { id }, defs);
  el('circle', { cx: CX, cy: CY, r: R }, cp);
  const grid = el('g', { class: 'frame', 'clip-path': `url(#${id})` }, svg);
  const G = (re, im) => [CX + re * R, CY - im * R];
  for (const r of [0.2, 0.5, 1, 2, 5]) {
    const c = G(r / (1 + r), 0);
    el('circle', { cx: c[0], cy: c[1], r: R / (1 + r), class: 'grid' }, grid);
  }
  for (const x of [0.2, 0.5, 1, 2, 5, -0.2, -0.5, -1, -2, -5]) {
    const c = G(1, 1 / x);
    el('circle', { cx: c[0], cy: c[1], r: R / Math.abs(x), class: 'grid' }, grid);
  }
  el('line', { x1: CX - R, x2: CX + R, y1: CY, y2: CY, class: 'grid' }, grid);
  el('circle', { cx: CX, cy: CY, r: R / 3, class: 'level' }, svg);
  el('circle', { cx: CX, cy: CY, r: R, class: 'axes' }, svg);

  const traces = el('g', { class: 'traces' }, svg);
  for (const s of series) {
    const pts = s.impedances.map(z => { const g = reflection(z, z0); return g ? G(g.re, g.im) : null; });
    el('path', { d: pathOf(pts), stroke: s.colour, 'stroke-dasharray': s.dash, class: 'trace', 'data-series': s.name }, traces);
    const shown = pts.filter(Boolean);
    place.addLine(shown);
    if (shown.length) {
      const [fx, fy] = shown[0], [lx, ly] = shown[shown.length - 1];
      el('circle', { cx: fx, cy: fy, r: 3, fill: s.colour, class: 'mark' }, traces);
      el('rect', { x: lx - 3, y: ly - 3, width: 6, height: 6, fill: s.colour, class: 'mark' }, traces);
      place.addBox({ x: fx - 3, y: fy - 3, w: 6, h: 6 });
      place.addBox({ x: lx - 3, y: ly - 3, w: 6, h: 6 });
    }
    const g = reflection(s.marked, z0);
    if (g) {
      const [mx, my] = G(g.re, g.im);
      el('circle', { cx: mx, cy: my, r: 5, stroke: s.colour, class: 'marker-dot' }, traces);
      place.addBox({ x: mx - 5, y: my - 5, w: 10, h: 10 });
    }
  }
  const labels = el('g', { class: 'ring-labels' }, svg);
  for (const r of [0.2, 0.5, 1, 2, 5]) {
    const t = text(labels, 0, 0, String(r));
    const x = G((r - 1) / (r + 1), 0)[0];
    place.place(t, [{ x: x + 2, y: CY - 3, anchor: 'start' }, { x: x + 2, y: CY + 11, anchor: 'start' },
                    { x: x - 2, y: CY - 3, anchor: 'end' }, { x: x - 2, y: CY + 11, anchor: 'end' }]);
  }
  const swrName = text(labels, 0, 0, 'SWR 2');
  place.place(swrName, [{ x: CX, y: CY - R / 3 - 3, anchor: 'middle' }, { x: CX, y: CY + R / 3 + 11, anchor: 'middle' }]);
  text(svg, S - 4, 14, `Z0 ${z0} Ω`, { 'text-anchor': 'end', class: 'axis-name' });
  svg.chartData = { kind: 'smith', cx: CX, cy: CY, r: R, z0, series, G, width: S, height: S + 24 };
}
