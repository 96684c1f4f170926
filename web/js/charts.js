// Every chart of the page from the traces shown: the working design, each snapshot and NEC-2's
// figures. A trace is { name, colour, dash, points: [Point] } with the engine's Point fields.

import { drawFreqChart } from './freq-chart.js';
import { drawSmith, reflection } from './smith.js';
import { drawPolar } from './polar.js';
import { swrBand } from './swr-band.js';

// What the line sees: through the design's match where the point gives it, else the feed itself.
const lineZ = p => p.zLine ?? p.zFeed;
const value = v => (v === null || v === undefined || !Number.isFinite(v)) ? null : v;
const live = p => p && !p.failed;

export function swrOf(z, z0) {
  const g = reflection(z, z0);
  if (!g || !(z.r > 0)) return null;
  const m = Math.hypot(g.re, g.im);
  return m < 1 ? (1 + m) / (1 - m) : null;
}

// `at` is each trace's point at the frequency of the patterns, `mhz` (pointsAt where the
// frequency is a sweep point's; the engine's pointAt between them), marked on every chart.
export function drawCharts(ids, traces, { z0, index, at = pointsAt(traces, index), mhz = at[0]?.point.mhz, scale, matched = false }) {
  const series = (pick, extra = {}) => traces.map(t => ({
    name: t.name, colour: t.colour, dash: t.dash,
    points: t.points.map(p => [p.mhz, live(p) ? value(pick(p, t)) : null]), ...extra,
  })).filter(s => s.points.some(p => p[1] !== null));
  // each trace's value at the marked frequency
  const marker = pick => ({ mhz, values: at.filter(a => live(a.point)).map(a => ({ colour: a.trace.colour, value: value(pick(a.point, a.trace)) })) });

  const first = traces[0]?.points.find(p => live(p) && Number.isFinite(p.gainDbd));
  const dbdOffset = first ? first.gainDbi - first.gainDbd : null;
  drawFreqChart(ids.gain, { title: 'Forward gain', short: 'Gain', yLabel: 'dBi', unit: 'dBi', series: series(p => p.gainDbi),
    right: dbdOffset === null ? undefined : { label: 'dBd', of: v => v - dbdOffset }, marker: marker(p => p.gainDbi) });
  drawFreqChart(ids.fb, { title: 'Front to back', short: 'F/B', yLabel: 'dB', series: series(p => p.fbDb), marker: marker(p => p.fbDb) });
  drawFreqChart(ids.fr, { title: 'Front to rear (worst rear lobe)', short: 'F/R (worst rear)', yLabel: 'dB', series: series(p => p.frDb), marker: marker(p => p.frDb) });

  // the engine's own SWR where the trace was analysed on this Z0, else from its feed impedance
  const swrAt = (p, t) => t.z0 === z0 && p.swr !== undefined ? p.swr : swrOf(lineZ(p), z0);
  const swr = series(swrAt);
  // Through a line to the shack, the SWR there, dotted beside the feed's (on the cable's own
  // impedance, as qyx-batch gives it).
  for (const t of traces) {
    if (!t.points.some(p => p.shack)) continue;
    swr.push({ name: `${t.name} at the shack`, colour: t.colour, dash: '1 3', shack: true,
               points: t.points.map(p => [p.mhz, live(p) ? value(p.shack?.swr) : null]) });
  }
  const band = traces[0] ? swrBand(traces[0].points.map(p => [p.mhz, live(p) ? value(swrAt(p, traces[0])) : null]), 2) : null;
  const clipped = swr.some(s => s.points.some(p => p[1] > 10));
  const shackNote = swr.some(s => s.shack) ? ', dotted at the shack' : '';
  drawFreqChart(ids.swr, { title: `SWR on ${z0} Ω${shackNote}${clipped ? ' (above 10 drawn at 10)' : ''}`, short: `SWR on ${z0} Ω`, yLabel: 'SWR', unit: '', series: swr, floor: 1, ceiling: 10,
    levels: [{ value: 2 }], bands: band ? [{ lo: band.lo, hi: band.hi, colour: '#dcebf9' }] : [], marker: marker(swrAt) });

  const rx = [];
  for (const t of traces) {
    const pts = t.points;
    rx.push({ name: `${t.name} R`, label: 'R', colour: t.colour, dash: t.dash, points: pts.map(p => [p.mhz, live(p) ? value(lineZ(p)?.r) : null]) });
    rx.push({ name: `${t.name} X`, label: 'X', colour: t.colour, dash: t.dash ? '2 2' : '1 3', points: pts.map(p => [p.mhz, live(p) ? value(lineZ(p)?.x) : null]) });
  }
  const rxTitle = matched ? 'R (solid) and X (dotted) at the line' : 'Feed R (solid) and X (dotted)';
  const rxMarker = { mhz, values: at.filter(a => live(a.point)).flatMap(a => [
    { colour: a.trace.colour, value: value(lineZ(a.point)?.r) }, { colour: a.trace.colour, value: value(lineZ(a.point)?.x) }]) };
  drawFreqChart(ids.rx, { title: rxTitle, short: matched ? 'R, X at the line' : 'Feed R, X', yLabel: 'ohm', unit: 'Ω',
    series: rx.filter(s => s.points.some(p => p[1] !== null)), levels: [{ value: 0 }], marker: rxMarker });

  drawSmith(ids.smith, { title: 'Smith chart', z0,
    series: traces.map(t => ({ name: t.name, colour: t.colour, dash: t.dash,
                               impedances: t.points.map(p => live(p) ? lineZ(p) : null), mhz: t.points.map(p => p.mhz),
                               marked: (() => { const a = at.find(x => x.trace === t); return a && live(a.point) ? lineZ(a.point) : null; })() })) });

  // Each pattern in dBi: QYX's levels are in dB from its forward direction, whose gain is the
  // point's; NEC-2's cuts are nec2c's gain itself.
  for (const [svg, plane, title] of [[ids.e, 'ePlane', 'E-plane'], [ids.h, 'hPlane', 'H-plane']]) {
    drawPolar(svg, { title, scale, series: at.filter(a => live(a.point) && a.point[plane]?.length)
      .map(a => ({ name: a.trace.name, colour: a.trace.colour, dash: a.trace.dash, angles: a.point.angles,
                   dbi: a.trace.absolute ? a.point[plane] : a.point[plane].map(l => a.point.gainDbi + l) })) });
  }
  return { band, at };
}

// Each trace's point nearest the working design's sweep point `index` (or the frequency `mhz`).
export function pointsAt(traces, index, mhz = traces[0]?.points[index]?.mhz) {
  if (!traces.length) return [];
  return traces.map(trace => {
    let best = trace.points[0];
    for (const p of trace.points) if (Math.abs(p.mhz - mhz) < Math.abs(best.mhz - mhz)) best = p;
    return { trace, point: best };
  });
}
