// One chart of a figure against frequency: its own y axis (and optionally a second scale on the
// right, e.g. dBd beside dBi), one trace per design shown, shaded bands and marked levels, and
// the frequency chosen for the patterns marked across it. Drawn at the size it is shown (one unit
// a pixel), so that its labels keep their size in a narrow window.

import { el, text, ticks, pathOf, runsOf, startChart, widthOf, boxOf } from './svg.js';

// chart: { title, short?, yLabel, unit, digits, right?: { label, of: v => v' }, series: [{ name,
//         label? (the cursor's name for it), colour, dash, points: [[mhz, value or null]] }],
//         bands?: [{ lo, hi, colour, label }],
//         levels?: [{ value, label }], floor?: number (lowest value the axis must show),
//         ceiling?: number, marker?: { mhz, values: [{ colour, value }] } }
export function drawFreqChart(svg, chart) {
  const W = widthOf(svg, 440);
  const H = Math.round(Math.max(W < 220 ? 126 : 150, Math.min(230, W * 0.5)));
  const narrow = W < 300;
  const M = { left: narrow ? 40 : 52, right: chart.right ? (narrow ? 40 : 52) : 14, top: 34, bottom: 32 };
  const place = startChart(svg, W, H, chart.title);
  // a title too long for a narrow chart gives way to its short form
  const title = svg.querySelector('.chart-title');
  if (chart.short && boxOf(title).w > W - 8) {
    title.textContent = chart.short;
    place.boxes[0] = boxOf(title);
  }
  const all = chart.series.flatMap(s => s.points).filter(p => p[1] !== null && Number.isFinite(p[1]));
  const xs = chart.series.flatMap(s => s.points.map(p => p[0]));
  let xlo = Math.min(...xs), xhi = Math.max(...xs);
  if (!(xhi > xlo)) { xlo -= 0.5; xhi += 0.5; }
  let ylo = Math.min(...all.map(p => p[1]), ...(chart.levels ?? []).map(l => l.value));
  let yhi = Math.max(...all.map(p => p[1]), ...(chart.levels ?? []).map(l => l.value));
  if (chart.floor !== undefined) ylo = Math.min(ylo, chart.floor);
  if (chart.ceiling !== undefined) yhi = Math.min(yhi, chart.ceiling);
  if (!all.length) { ylo = 0; yhi = 1; }
  const yt = ticks(ylo, yhi, H < 180 ? 3 : 4);
  const xt = ticks(xlo, xhi, W < 220 ? 2 : W < 360 ? 3 : 4);
  const px = x => M.left + (x - xlo) / (xhi - xlo) * (W - M.left - M.right);
  const py = y => H - M.bottom - (y - yt.lo) / (yt.hi - yt.lo) * (H - M.top - M.bottom);
  const clip = y => Math.max(yt.lo, Math.min(yt.hi, y));

  const g = el('g', { class: 'frame' }, svg);
  const x0 = M.left, x1 = W - M.right, y0 = M.top, y1 = H - M.bottom;
  for (const band of chart.bands ?? []) {
    el('rect', { x: px(band.lo), y: y0, width: Math.max(1, px(band.hi) - px(band.lo)), height: y1 - y0,
                 fill: band.colour, class: 'band' }, g);
  }
  for (const v of yt.values) el('line', { x1: x0, x2: x1, y1: py(v), y2: py(v), class: 'grid' }, g);
  for (const v of xt.values) if (v >= xlo - 1e-9 && v <= xhi + 1e-9) el('line', { x1: px(v), x2: px(v), y1: y0, y2: y1, class: 'grid' }, g);
  el('rect', { x: x0, y: y0, width: x1 - x0, height: y1 - y0, class: 'axes' }, g);
  for (const level of chart.levels ?? []) {
    el('line', { x1: x0, x2: x1, y1: py(level.value), y2: py(level.value), class: 'level' }, g);
  }

  // axis labels, outside the plot area
  const labels = el('g', { class: 'tick-labels' }, svg);
  for (const v of yt.values) {
    const t = text(labels, x0 - 4, py(v) + 4, v.toFixed(yt.digits), { 'text-anchor': 'end' });
    place.place(t, [{ x: x0 - 4, y: py(v) + 4 }]);
    if (chart.right) {
      const r = text(labels, x1 + 4, py(v) + 4, chart.right.of(v).toFixed(Math.max(yt.digits, 2)), { 'text-anchor': 'start' });
      place.place(r, [{ x: x1 + 4, y: py(v) + 4 }]);
    }
  }
  for (const v of xt.values) {
    if (v < xlo - 1e-9 || v > xhi + 1e-9) continue;
    const t = text(labels, px(v), y1 + 14, v.toFixed(Math.max(xt.digits, 0)), { 'text-anchor': 'middle' });
    place.place(t, [{ x: px(v), y: y1 + 14 }]);
  }
  const unit = text(labels, x1, H - 4, 'MHz', { 'text-anchor': 'end', class: 'axis-name' });
  place.place(unit, [{ x: x1, y: H - 4 }, { x: W - 2, y: H - 4 }]);
  const yName = text(labels, x0 - 4, y0 - 8, chart.yLabel, { 'text-anchor': 'end', class: 'axis-name' });
  place.place(yName, [{ x: x0, y: y0 - 8, anchor: 'middle' }, { x: 2, y: y0 - 8, anchor: 'start' }]);
  if (chart.right) {
    const rName = text(labels, x1, y0 - 8, chart.right.label, { 'text-anchor': 'middle', class: 'axis-name' });
    place.place(rName, [{ x: x1, y: y0 - 8, anchor: 'middle' }, { x: W - 2, y: y0 - 8, anchor: 'end' }]);
  }

  // the frequency of the patterns, across the plot, with each trace's value there
  const marker = chart.marker && chart.marker.mhz >= xlo && chart.marker.mhz <= xhi ? chart.marker : null;
  if (marker) {
    const mx = px(marker.mhz);
    el('line', { x1: mx, x2: mx, y1: y0, y2: y1, class: 'marker', 'data-mhz': marker.mhz }, g);
  }

  // traces, clipped to the axis range
  const traces = el('g', { class: 'traces' }, svg);
  for (const s of chart.series) {
    const pts = s.points.map(([x, y]) => (y === null || !Number.isFinite(y)) ? null : [px(x), py(clip(y))]);
    el('path', { d: pathOf(pts), stroke: s.colour, 'stroke-dasharray': s.dash, class: 'trace',
                 'data-series': s.name }, traces);
    for (const run of runsOf(pts)) place.addLine(run);
    for (const p of pts) if (p) el('circle', { cx: p[0], cy: p[1], r: 1.6, fill: s.colour, class: 'dot' }, traces);
  }
  if (marker) {
    for (const v of marker.values ?? []) {
      if (v.value === null || !Number.isFinite(v.value)) continue;
      el('circle', { cx: px(marker.mhz), cy: py(clip(v.value)), r: 3.5, stroke: v.colour, class: 'marker-dot' }, traces);
    }
  }

  // what the cursor reads off (cursor.js)
  svg.chartData = {
    kind: 'freq', plot: { x0, x1, y0, y1 }, width: W, height: H,
    mhzAt: x => xlo + (x - M.left) / (W - M.left - M.right) * (xhi - xlo), px,
    series: chart.series, unit: chart.unit ?? chart.yLabel, digits: chart.digits ?? 2,
  };
  return { px, py };
}
