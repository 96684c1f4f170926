// Where the beam stands: the design's [ground] (free space, perfect ground or a named real
// ground, at a height typed or slid) and [stack] (identical beams fed in phase, their number,
// spacing and direction), the figures the engine gives there at the frequency shown, and the
// elevation pattern in the plane of the boom over the ground, beside the E and H plots. Every
// edit is a new design handed to the page's one door (the engine's check), as a field's is.

import { el, text, pathOf, startChart, widthOf } from './svg.js';
import { radiusOf } from './polar.js';
import { clone, parseNumber, onGrid, shortest, METRES, UNIT_NAMES } from './design.js';

// the grounds a design may name, with their permittivity and conductivity (S/m), as the
// programs' guide gives them
export const GROUNDS = [
  ['free', 'free space'], ['perfect', 'perfect ground'], ['very-good', 'very good ground (ε 20, σ 0.0303 S/m)'],
  ['average', 'average ground (ε 13, σ 0.005 S/m)'], ['poor', 'poor ground (ε 5, σ 0.001 S/m)'],
  ['sea', 'sea water (ε 81, σ 5 S/m)'], ['fresh-water', 'fresh water (ε 80, σ 0.001 S/m)'],
];
const MOST_BEAMS = 8;
// the slider's reach, in wavelengths at the band's centre
const SLIDER_WAVELENGTHS = 3;
const SLIDER_STEPS = 600;
const RINGS = [0, -3, -10, -20, -30];

// An element of the page (not of a drawing).
function html(name, attrs = {}, parent = null) {
  const node = document.createElement(name);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  if (parent) parent.appendChild(node);
  return node;
}

export function wavelengthOf(design) {
  const centre = (design.band.low + design.band.high) / 2;
  return 299.792458 / centre / (METRES[design.units] ?? 1);
}

// The design with its ground (a name, or 'given' to keep its own numbers) at `height`.
export function withGround(design, kind, height) {
  const d = clone(design);
  if (kind === 'free') {
    delete d.ground;
    return d;
  }
  const h = height ?? design.ground?.height ?? onGrid(wavelengthOf(design), design.units);
  if (kind === 'given') d.ground = { ...design.ground, height: h };
  else d.ground = { kind, height: h };
  return d;
}

// The design as `count` beams `spacing` apart (a wavelength where it has none) in `direction`.
export function withStack(design, { count, spacing, direction }) {
  const d = clone(design);
  const now = design.stack ?? { count: 1, direction: 'vertical' };
  const n = count ?? now.count;
  if (n <= 1) {
    delete d.stack;
    return d;
  }
  d.stack = {
    count: n,
    spacing: spacing ?? now.spacing ?? onGrid(wavelengthOf(design), design.units),
    direction: direction ?? now.direction ?? 'vertical',
  };
  return d;
}

// The elevation pattern on the upper half of a polar plot: the ground along the diameter,
// forward to the right, straight up at the top, the rear to the left; levels in dB from the
// strongest elevation, the take-off angle dashed to the rim.
export function drawElevation(svg, { scale, dbi, step, takeoff, colour }) {
  const S = widthOf(svg, 300);
  const R = S / 2 - 30, CX = S / 2, CY = R + 44;
  const H = CY + 40;
  startChart(svg, S, H, 'Elevation over ground');
  const grid = el('g', { class: 'frame' }, svg);
  const arc = r => pathOf(Array.from({ length: 91 }, (_, k) => [CX + r * Math.cos(k * Math.PI / 90), CY - r * Math.sin(k * Math.PI / 90)]));
  for (const ring of RINGS) el('path', { d: arc(R * radiusOf(ring, scale)), class: ring === 0 ? 'axes' : 'grid', fill: 'none' }, grid);
  for (let a = 30; a < 180; a += 30) {
    const t = a * Math.PI / 180;
    el('line', { x1: CX, y1: CY, x2: CX + R * Math.cos(t), y2: CY - R * Math.sin(t), class: 'grid' }, grid);
    text(grid, CX + (R + 6) * Math.cos(t), CY - (R + 6) * Math.sin(t), `${a}°`,
         { 'text-anchor': a < 90 ? 'start' : a > 90 ? 'end' : 'middle', class: 'angle-mark' });
  }
  el('line', { x1: 4, y1: CY, x2: S - 4, y2: CY, class: 'ground-line' }, grid);
  text(grid, S - 4, CY + 16, 'forward', { 'text-anchor': 'end', class: 'axis-name' });
  text(grid, 4, CY + 16, 'rear', { 'text-anchor': 'start', class: 'axis-name' });
  text(grid, CX, CY + 16, 'ground', { 'text-anchor': 'middle', class: 'axis-name ground-name' });
  const finite = dbi.filter(Number.isFinite);
  const reference = finite.length ? Math.max(...finite) : null;
  const points = dbi.map((g, k) => {
    const r = reference === null || !Number.isFinite(g) ? 0 : R * radiusOf(g - reference, scale);
    const t = k * step * Math.PI / 180;
    return [CX + r * Math.cos(t), CY - r * Math.sin(t)];
  });
  if (reference !== null) {
    el('path', { d: pathOf(points), stroke: colour, class: 'trace', 'data-series': 'elevation' }, el('g', { class: 'traces' }, svg));
    const t = takeoff * Math.PI / 180;
    el('line', { x1: CX, y1: CY, x2: CX + (R + 8) * Math.cos(t), y2: CY - (R + 8) * Math.sin(t), stroke: colour, 'stroke-dasharray': '5 3', class: 'takeoff' }, svg);
    text(svg, S - 4, H - 4, `0 dB = ${reference.toFixed(2)} dBi; take-off ${takeoff.toFixed(1)}°`, { 'text-anchor': 'end', class: 'axis-name reference' });
  }
  svg.chartData = { kind: 'elevation', cx: CX, cy: CY, r: R, scale, reference, takeoff, step, dbi };
}

export class GroundPanel {
  // root: the section; plot: the elevation plot's svg; propose(design, { preview }) returns the
  // engine's refusal or null; endPreview ends a slide; elevation(design, mhz) is the engine's.
  constructor(root, plot, { propose, endPreview, elevation, message }) {
    this.root = root;
    this.plot = plot;
    this.propose = propose;
    this.endPreview = endPreview;
    this.elevation = elevation;
    this.message = message;
    this.design = null;
    const q = id => root.querySelector(`#${id}`);
    this.kind = q('ground-kind');
    this.height = q('ground-height');
    this.slider = q('ground-slider');
    this.heightUnit = q('ground-height-unit');
    this.count = q('stack-count');
    this.spacing = q('stack-spacing');
    this.spacingUnit = q('stack-spacing-unit');
    this.direction = q('stack-direction');
    this.error = q('ground-error');
    this.figures = q('ground-figures');
    this.notes = q('ground-notes');
    for (const [value, name] of GROUNDS) html('option', { value }, this.kind).textContent = name;
    for (let n = 1; n <= MOST_BEAMS; n++) html('option', { value: String(n) }, this.count).textContent = n === 1 ? 'one beam' : `${n} beams`;
    this.slider.max = String(SLIDER_STEPS);
    this.kind.addEventListener('change', () => this.commit(withGround(this.design, this.kind.value)));
    this.height.addEventListener('change', () => this.typed(this.height, v => withGround(this.design, this.kindOf(), v)));
    this.slider.addEventListener('input', () => {
      const h = onGrid(Number(this.slider.value) / SLIDER_STEPS * SLIDER_WAVELENGTHS * wavelengthOf(this.design), this.design.units);
      if (h > 0) this.commit(withGround(this.design, this.kindOf(), h), { preview: true });
    });
    this.slider.addEventListener('change', () => this.endPreview());
    this.count.addEventListener('change', () => this.commit(withStack(this.design, { count: Number(this.count.value) })));
    this.spacing.addEventListener('change', () => this.typed(this.spacing, v => withStack(this.design, { spacing: v })));
    this.direction.addEventListener('change', () => this.commit(withStack(this.design, { direction: this.direction.value })));
  }

  kindOf() {
    const g = this.design.ground;
    if (!g) return 'free';
    return g.kind ?? 'given';
  }

  typed(input, make) {
    const n = parseNumber(input.value);
    if (n.error) { this.say(`“${input.value.trim()}” ${n.error}`); return; }
    this.commit(make(n.value));
  }

  commit(candidate, { preview = false } = {}) {
    const refusal = this.propose(candidate, { preview });
    this.say(refusal ? this.message(refusal) : '');
  }

  say(message) {
    this.error.textContent = message;
    this.error.hidden = !message;
  }

  // The controls as the design has them; the figures and the elevation plot at sweep point
  // `index` of `analysis`, on `scale`.
  draw(design, analysis, { index, scale }) {
    this.design = design;
    const kind = this.kindOf();
    if (kind === 'given' && !this.kind.querySelector('option[value="given"]')) {
      html('option', { value: 'given' }, this.kind).textContent = 'the design\u2019s own ground';
    }
    this.kind.value = kind;
    const unit = UNIT_NAMES[design.units] ?? design.units;
    this.heightUnit.textContent = unit;
    this.spacingUnit.textContent = unit;
    const over = kind !== 'free';
    this.height.disabled = !over;
    this.slider.disabled = !over;
    if (document.activeElement !== this.height) this.height.value = over ? shortest(design.ground.height) : '';
    if (over && document.activeElement !== this.slider) {
      this.slider.value = String(Math.round(design.ground.height / wavelengthOf(design) / SLIDER_WAVELENGTHS * SLIDER_STEPS));
    }
    const stack = design.stack;
    this.count.value = String(stack?.count ?? 1);
    this.spacing.disabled = !stack;
    this.direction.disabled = !stack;
    if (document.activeElement !== this.spacing) this.spacing.value = stack ? shortest(stack.spacing) : '';
    this.direction.value = stack?.direction ?? 'vertical';

    const g = analysis?.overGround?.[index] ?? null;
    const rows = [];
    this.plot.style.display = over ? '' : 'none';
    if (g) {
      const fixed = (v, d) => (v === null ? '–' : v.toFixed(d));
      if (over) {
        rows.push(['Peak gain over ground', `${fixed(g.peakGainDbi, 2)} dBi`],
                  ['Take-off angle', `${fixed(g.takeoffDeg, 1)}°`],
                  ['Elevation beamwidth, −3 dB', g.elevationBwDeg === null ? '–' : `${fixed(g.elevationBwDeg, 1)}°`],
                  ['F/B at the take-off angle', `${fixed(g.fbDb, 2)} dB`],
                  ['F/R at the take-off angle', `${fixed(g.frDb, 2)} dB`]);
      }
      g.feed.forEach((z, b) => rows.push([g.feed.length > 1 ? `Feed of beam ${b + 1}` : 'Feed impedance here',
        `${z.r.toFixed(2)} ${z.x < 0 ? '−' : '+'} j${Math.abs(z.x).toFixed(2)} Ω`]));
      if (g.stackGainDb !== null) rows.push(['Stack over one beam', `${fixed(g.stackGainDb, 2)} dB`]);
    }
    this.figures.replaceChildren(...rows.map(([name, value]) => {
      const tr = document.createElement('tr');
      html('th', { scope: 'row' }, tr).textContent = name;
      html('td', {}, tr).textContent = value;
      return tr;
    }));
    this.notes.replaceChildren(...(analysis?.groundNotes ?? []).map(n => {
      const li = document.createElement('li');
      li.textContent = n;
      return li;
    }));
    if (!over || !analysis || !g) {
      if (this.plot.replaceChildren) this.plot.replaceChildren();
      return;
    }
    // at the sweep point whose figures stand beside it
    const freq = analysis.points[index].mhz;
    const step = 0.5;
    let pattern = [];
    try {
      pattern = this.elevation(design, freq, { step });
    } catch {
      pattern = [];
    }
    drawElevation(this.plot, { scale, dbi: pattern.map(p => p.dbi ?? -Infinity), step, takeoff: g.takeoffDeg, colour: '#1f5fbf' });
  }
}
