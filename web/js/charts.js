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

export function drawCharts(ids, traces, { z0, index, scale, matched = false }) {
  const series = (pick, extra = {}) => traces.map(t => ({
    name: t.name, colour: t.colour, dash: t.dash,
    points: t.points.map(p => [p.mhz, live(p) ? value(pick(p, t)) : null]), ...extra,
  })).filter(s => s.points.some(p => p[1] !== null));

  const first = traces[0]?.points.find(p => live(p) && Number.isFinite(p.gainDbd));
  const dbdOffset = first ? first.gainDbi - first.gainDbd : null;
  drawFreqChart(ids.gain, { title: 'Forward gain', yLabel: 'dBi', series: series(p => p.gainDbi),
    right: dbdOffset === null ? undefined : { label: 'dBd', of: v => v - dbdOffset } });
  drawFreqChart(ids.fb, { title: 'Front to back', yLabel: 'dB', series: series(p => p.fbDb) });
  drawFreqChart(ids.fr, { title: 'Front to rear (worst rear lobe)', yLabel: 'dB', series: series(p => p.frDb) });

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
  drawFreqChart(ids.swr, { title: `SWR on ${z0} Ω${shackNote}${clipped ? ' (above 10 drawn at 10)' : ''}`, yLabel: 'SWR', series: swr, floor: 1, ceiling: 10,
    levels: [{ value: 2 }], bands: band ? [{ lo: band.lo, hi: band.hi, colour: '#dcebf9' }] : [] });

  const rx = [];
  for (const t of traces) {
    const pts = t.points;
    rx.push({ name: `${t.name} R`, colour: t.colour, dash: t.dash, points: pts.map(p => [p.mhz, live(p) ? value(lineZ(p)?.r) : null]) });
    rx.push({ name: `${t.name} X`, colour: t.colour, dash: t.dash ? '2 2' : '1 3', points: pts.map(p => [p.mhz, live(p) ? value(lineZ(p)?.x) : null]) });
  }
  const rxTitle = matched ? 'R (solid) and X (dotted) at the line' : 'Feed R (solid) and X (dotted)';
  drawFreqChart(ids.rx, { title: rxTitle, yLabel: 'ohm',
    series: rx.filter(s => s.points.some(p => p[1] !== null)), levels: [{ value: 0 }] });

  drawSmith(ids.smith, { title: 'Smith chart', z0,
    series: traces.map(t => ({ name: t.name, colour: t.colour, dash: t.dash,
                               impedances: t.points.map(p => live(p) ? lineZ(p) : null) })) });

  const at = pointsAt(traces, index);
  for (const [svg, plane, title] of [[ids.e, 'ePlane', 'E-plane'], [ids.h, 'hPlane', 'H-plane']]) {
    drawPolar(svg, { title, scale, series: at.filter(a => live(a.point) && a.point[plane]?.length)
      .map(a => ({ name: a.trace.name, colour: a.trace.colour, dash: a.trace.dash, levels: a.point[plane], angles: a.point.angles })) });
  }
  return { band, at };
}

// Each trace's point nearest the working design's chosen frequency.
export function pointsAt(traces, index) {
  if (!traces.length) return [];
  const mhz = traces[0].points[index]?.mhz;
  return traces.map(trace => {
    let best = trace.points[0];
    for (const p of trace.points) if (Math.abs(p.mhz - mhz) < Math.abs(best.mhz - mhz)) best = p;
    return { trace, point: best };
  });
}
