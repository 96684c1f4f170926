// QYX Studio: wires the working design, the engine and the views together. Every change is
// analysed at once and every view redrawn; a drag redraws once per frame.

import { loadEngine } from '../engine/engine.js';
import { Store } from './store.js';
import { Editor } from './editor.js';
import { BoomView } from './boom.js';
import { drawCharts, swrOf, pointsAt } from './charts.js';
import { attachCursors, refreshCursors } from './cursor.js';
import { watchWidths } from './svg.js';
import { Snapshots, CURRENT, NEC } from './snapshots.js';
import { NecPanel } from './nec-panel.js';
import { MatchPanel } from './match.js';
import { FeedlinePanel } from './feedline.js';
import { OptimisePanel } from './optimise-panel.js';
import { saveWorking, loadWorking, discardWorking, onOtherTab, keepRefused, refusedWorking, forgetRefused, markUnkept, wasUnkept } from './storage.js';
import { onFiles, download, stemOf, maaRefusal, leftOutOfMaa } from './files.js';
import { ask } from './ask.js';
import { setValue, parseNumber, insertElement, removeElement, addTube, removeTube, shortest, movesFeed, moveElement, setHalfLength, positionsOf, derived, UNIT_NAMES } from './design.js';
import { figuresRows, warningItems, legendItems, apartNotes, bandApartNotes } from './readout.js';
import { openNewDesign } from './new-design.js';
import { local } from './locale.js';
import { pageWords } from './wording.js';
import { buildReport } from './report.js';
import { loadExamples } from './examples-menu.js';
import { GroundPanel } from './ground.js';

const $ = id => document.getElementById(id);
const studio = {
  engine: null, store: new Store(), snapshots: new Snapshots(), name: '', z0: 50, index: 9, mhz: null,
  scale: 'linear', analysis: null, nec: null, sweep: null, updates: 0, lastUpdateMs: 0, examples: [],
};
window.qyxStudio = studio;

function say(message, error = false) {
  const s = $('status');
  s.textContent = message;
  s.classList.toggle('error', error);
}

// The engine's message without the place in the generated text it was read from.
function messageOf(e) {
  return String(e?.message ?? e).replace(/^.*?line \d+(, column \d+)?: /, '');
}

// A refusal of an edit in the page's words, not those of a file the user never chose.
function refusalOf(e) {
  return pageWords(messageOf(e), studio.store.design);
}

// The one door every edit goes through, whatever its source (a field, a row's button, a drag, a
// key, a match, the units): the candidate design is checked by the engine's own reader, then
// committed (or shown as a drag's preview); what the reader refuses is refused with its words
// (the DesignError returned) and the working design stays as it was.
function propose(candidate, { preview = false, at } = {}) {
  try {
    studio.engine.check(candidate);
  } catch (e) {
    return e;
  }
  if (preview) {
    studio.pointerAt ??= at;
    studio.store.preview(candidate);
  } else {
    studio.store.change(candidate);
  }
  return null;
}

function accepts(candidate) {
  try {
    studio.engine.check(candidate);
    return true;
  } catch {
    return false;
  }
}

const ids = {
  gain: $('chart-gain'), fb: $('chart-fb'), fr: $('chart-fr'), swr: $('chart-swr'), rx: $('chart-rx'),
  smith: $('chart-smith'), e: $('polar-e'), h: $('polar-h'),
};

function analyse(design) {
  return studio.engine.analyse(design, { z0: studio.z0, band: sweepBand(design) });
}

function traces() {
  const list = [];
  if (studio.analysis) list.push({ ...CURRENT, z0: studio.z0, points: studio.analysis.points, design: studio.store.design });
  for (const s of studio.snapshots.list) {
    if (!s.analysis || s.analysisZ0 !== studio.z0 || s.analysisSweep !== sweepKey()) {
      try { s.analysis = analyse(s.design); s.analysisZ0 = studio.z0; s.analysisSweep = sweepKey(); } catch { s.analysis = null; }
    }
    if (s.analysis) list.push({ name: s.name, colour: s.colour, z0: studio.z0, points: s.analysis.points, snapshot: s.id, design: s.design, kept: s });
  }
  if (studio.nec && studio.nec.key === necKey()) {
    list.push({ name: 'NEC-2', colour: NEC.colour, dash: NEC.dash, points: studio.nec.points.map(necPoint), absolute: true });
  }
  return list;
}

// NEC's figures as a trace: the engine gives its feed impedance where it is known and what the
// line sees (through the design's match: with a hairpin in the deck, nec2c's input); the SWR on
// the chosen Z0 is the line's.
function necPoint(p) {
  return { failed: false, ...p, zFeed: p.zFeed ?? null, gainDbd: p.gainDbd ?? null,
           swr: p.zLine ? swrOf(p.zLine, studio.z0) : null };
}

// Each trace's point at the frequency of the patterns: a sweep point's own, or between the sweep
// points the engine's point at that frequency (the same routines), for the working design and
// each snapshot; NEC-2's nearest sweep point, the only frequencies it was run at.
function pointsAtFrequency(shown, index) {
  const sweep = pointsAt(shown, index);
  if (studio.mhz === null || !studio.analysis) return { at: sweep, sweep, mhz: studio.analysis?.points[index].mhz };
  const mhz = studio.mhz;
  const at = shown.map((trace, k) => {
    if (!trace.design) return pointsAt([trace], 0, mhz)[0];
    const band = sweepBand(trace.design);
    const key = `${mhz}:${studio.z0}:${JSON.stringify(band ?? null)}`;
    if (trace.kept?.pointAt?.key === key) return { trace, point: trace.kept.pointAt.point };
    try {
      const point = studio.engine.pointAt(trace.design, mhz, { z0: studio.z0, band });
      if (trace.kept) trace.kept.pointAt = { key, point };
      return { trace, point };
    } catch {
      return sweep[k];
    }
  });
  return { at, sweep, mhz };
}

// The frequency of the patterns as the page shows it, and whether it lies between sweep points.
function showFrequency(a, index, mhz) {
  const between = studio.mhz !== null;
  $('freq-out').textContent = a ? `${mhz.toFixed(3)} MHz${between ? ', between sweep points' : ''}` : '';
  const typed = $('freq-mhz');
  if (document.activeElement !== typed) typed.value = a ? mhz.toFixed(3) : '';
}

// Picks the frequency of the patterns: a frequency the page shows as a sweep point's (the same
// to the kHz) is that sweep point.
function pickFrequency(mhz) {
  const points = studio.analysis?.points;
  if (!points) return false;
  const fs = points.map(p => p.mhz);
  const lo = Math.min(...fs), hi = Math.max(...fs);
  if (!(mhz >= lo && mhz <= hi)) return false;
  let nearest = 0;
  fs.forEach((f, n) => { if (Math.abs(f - mhz) < Math.abs(fs[nearest] - mhz)) nearest = n; });
  studio.index = nearest;
  $('freq').value = String(nearest);
  studio.mhz = mhz.toFixed(3) === fs[nearest].toFixed(3) ? null : mhz;
  update('frequency');
  return true;
}

function update(kind) {
  const t0 = performance.now();
  const design = studio.store.design;
  let failure = null;
  try {
    studio.analysis = analyse(design);
  } catch (e) {
    // no figures of an earlier design are shown as this one's
    studio.analysis = null;
    failure = e;
  }
  const t1 = performance.now();
  studio.editor.show(design, studio.analysis?.warnings ?? []);
  const t2 = performance.now();
  studio.boom.draw(design);
  const t3 = performance.now();
  if (failure) {
    say(`This design cannot be analysed: ${messageOf(failure)}`, true);
  } else if ($('status').classList.contains('error')) say('');
  if (studio.nec && studio.nec.key !== necKey() && kind !== 'preview') {
    studio.nec = null;
    $('nec-status').textContent = 'The design has changed since the NEC-2 run; run it again to compare.';
  }
  const a = studio.analysis;
  const shown = traces();
  const index = Math.min(studio.index, (a?.points.length ?? 19) - 1);
  // a frequency picked between the sweep points stays while it is in the band
  if (studio.mhz !== null && a) {
    const fs = a.points.map(p => p.mhz);
    if (!(studio.mhz >= Math.min(...fs) && studio.mhz <= Math.max(...fs))) studio.mhz = null;
  }
  const t4 = performance.now();
  const { at, sweep, mhz } = pointsAtFrequency(shown, index);
  studio.chartArgs = [ids, shown, { z0: studio.z0, at, mhz, scale: studio.scale, matched: !!design.match }];
  const { band } = drawCharts(...studio.chartArgs);
  refreshCursors(Object.values(ids));
  const t5 = performance.now();
  $('freq').max = String((a?.points.length ?? 19) - 1);
  showFrequency(a, index, mhz);
  const z0Text = shortest(studio.z0);
  $('swr-band').textContent = band
    ? `SWR ≤ 2 on ${z0Text} Ω: ${band.lo.toFixed(3)} to ${band.hi.toFixed(3)} MHz, ${band.width.toFixed(3)} MHz wide (${band.percent.toFixed(2)} %)` +
      (band.fromLowEdge || band.toHighEdge ? ', reaching the band edge' : '')
    : `SWR ≤ 2 on ${z0Text} Ω: none in the band`;
  // QYX and NEC-2 are compared at a sweep point, the frequencies NEC-2 ran at
  $('point-figures').replaceChildren(...figuresRows(at, sweep));
  const necShown = shown.find(t => t.name === 'NEC-2');
  const apart = [...apartNotes(sweep), ...bandApartNotes(a?.points, necShown?.points)];
  $('nec-apart').hidden = apart.length === 0;
  $('nec-apart-list').replaceChildren(...apart);
  $('legend').replaceChildren(...legendItems(shown, id => { studio.snapshots.remove(id); persist(); update('change'); }));
  $('band-table').textContent = a?.table ?? '';
  // The model is the design's own ([analysis] in its file), one click away.
  $('model').value = design.analysis?.model ?? 'specified';
  const modelNote = a?.model === 'calibrated' ? 'calibrated to NEC-2' : '';
  $('model-caption').textContent = modelNote;
  $('pattern-model-caption').textContent = modelNote;
  // A match sized in the page is sized in the design's model.
  $('match-model-caption').textContent = modelNote && `sized ${modelNote}`;
  // A drag's previews leave the cut sheet alone while it is scrolled out of view (the engine's
  // cut sheet costs as much as the analysis): it is brought up to date when it comes into view,
  // and by the drag's end, which commits.
  if (kind !== 'preview' || cutSheetInView) showCutSheet(design);
  else cutSheetStale = true;
  showSweepCaption();
  studio.match.draw(design, kind);
  studio.feedline.draw(design, kind, a?.feedline);
  studio.ground.draw(design, a, { index, scale: studio.scale });
  const warnings = a?.warnings ?? [];
  $('warnings').hidden = warnings.length === 0;
  $('warning-list').replaceChildren(...warningItems(warnings));
  $('boom-caption').textContent = a ? boomCaption(a) : '';
  $('undo').disabled = !studio.store.canUndo;
  $('redo').disabled = !studio.store.canRedo;
  document.querySelector('[data-save="yag"]').disabled = design.feed.kind !== 'phased';
  document.querySelector('[data-save="yag"]').title = design.feed.kind === 'phased' ? '' : 'The fixed-column file holds only phased designs';
  document.querySelector('[data-save="maa"]').disabled = !!maaRefusal(design);
  document.querySelector('[data-save="maa"]').title = maaRefusal(design);
  if (kind !== 'preview') persist();
  studio.lastUpdateMs = performance.now() - t0;
  // from the first pointer move this redraw shows to the redraw's end
  if (studio.pointerAt !== undefined) { studio.lastLatencyMs = performance.now() - studio.pointerAt; studio.pointerAt = undefined; }
  studio.lastTimings = { analyse: t1 - t0, table: t2 - t1, boom: t3 - t2, charts: t5 - t4, rest: studio.lastUpdateMs - (t5 - t4) - (t3 - t0) };
  studio.updates += 1;
  document.dispatchEvent(new CustomEvent('studio-updated', { detail: { kind, ms: studio.lastUpdateMs } }));
}

// The cut sheet as qyx-batch --cut-sheet prints it, or why there is none; and above the element
// table, where the elements pass through a metal boom, that its lengths are the free-space ones.
// Whether the cut sheet is on the screen, as an IntersectionObserver last said (asking the
// layout at each redraw would cost more than the sheet), and whether it shows an earlier design.
let cutSheetInView = true;
let cutSheetStale = false;
if (typeof IntersectionObserver === 'function') {
  new IntersectionObserver((entries) => {
    cutSheetInView = entries[entries.length - 1].isIntersecting;
    if (cutSheetInView && cutSheetStale && studio.store.design) showCutSheet(studio.store.design);
  }).observe($('cut-sheet'));
}

function showCutSheet(design) {
  cutSheetStale = false;
  const sheet = $('cut-sheet');
  try {
    sheet.textContent = studio.engine.cutSheet(design);
    sheet.classList.remove('refused');
  } catch (e) {
    sheet.textContent = `No cut sheet: ${messageOf(e)}`;
    sheet.classList.add('refused');
  }
  $('cut-csv').disabled = sheet.classList.contains('refused');
  const mounting = design.boom?.mounting ?? 'none';
  const note = $('free-space-note');
  note.hidden = mounting === 'none';
  note.textContent = mounting === 'none' ? ''
    : `The lengths in this table are in free space. The elements pass through a metal boom, ${mounting === 'bonded' ? 'bonded to it' : 'insulated from it'}: the cut sheet adds the boom correction to each element's full length, ${mounting === 'bonded' ? 'twice' : 'once'}.`;
}

function boomCaption(a) {
  const d = studio.store.design;
  return `${d.elements.length} element${d.elements.length === 1 ? '' : 's'}, boom ${Number(a.boomLength.toPrecision(6))} ${d.units}, centre ${a.bandCentreMHz.toFixed(3)} MHz`;
}

// Keeps the working design in the browser's storage. Whether the latest state is kept decides
// whether closing the tab asks first (with changes not saved to a file), and what a reload says.
function persist() {
  if (studio.detached) { studio.unstored = true; return; }
  const ok = saveWorking({ design: studio.store.design, name: studio.name, dirty: studio.store.dirty,
                           z0: studio.z0, sweep: studio.sweep, snapshots: studio.snapshots.toJSON() });
  studio.unstored = !ok;
  if (!ok) {
    markUnkept();
    say('The browser refused to keep the working design (its storage is full): save it to a file before you leave the page.', true);
  } else {
    markUnkept(false);
  }
}

// What a NEC-2 run's figures belong to: the design as it was when the run started, swept over
// the band it was swept over.
function necKey() {
  return JSON.stringify([studio.store.design, sweepBand() ?? null]);
}

// The band swept: the edges asked for, an edge left empty the design's own; undefined for the
// design's own band.
function sweepBand(design = studio.store.design) {
  if (!studio.sweep) return undefined;
  return { low: studio.sweep.low ?? design.band.low, high: studio.sweep.high ?? design.band.high };
}

studio.necKey = necKey;

const sweepKey = () => JSON.stringify(sweepBand() ?? null);

// The sweep band's fields: the band asked for, or empty for the design's own, which stands
// beside them.
function showSweep() {
  const d = studio.store.design;
  for (const [id, edge] of [['sweep-low', 'low'], ['sweep-high', 'high']]) {
    const input = $(id);
    input.value = studio.sweep?.[edge] != null ? local(String(studio.sweep[edge])) : '';
    input.removeAttribute('aria-invalid');
  }
  $('sweep-error').hidden = true;
  showSweepCaption();
}

// Beside the fields, after every change: the design's own band, which an empty field stands for.
function showSweepCaption() {
  const d = studio.store.design;
  for (const [id, edge] of [['sweep-low', 'low'], ['sweep-high', 'high']]) $(id).placeholder = d ? local(String(d.band[edge])) : '';
  $('sweep-own').disabled = !studio.sweep;
  $('sweep-caption').textContent = !d ? ''
    : studio.sweep ? `the design's own band, ${local(String(d.band.low))} to ${local(String(d.band.high))} MHz, stays in its file`
      : 'the design\'s own band';
}

// Sweeps the band of the two fields (an empty one takes the design's own edge; both empty, the
// design's own band) once the engine takes it; otherwise says why at the fields and keeps the
// sweep as it was.
function setSweep() {
  const d = studio.store.design;
  const note = $('sweep-error');
  const refuse = (input, message) => {
    for (const id of ['sweep-low', 'sweep-high']) $(id).toggleAttribute('aria-invalid', $(id) === input || input === null);
    if (input) input.setAttribute('aria-invalid', 'true');
    note.textContent = message;
    note.hidden = false;
  };
  const edges = {};
  for (const [id, edge] of [['sweep-low', 'low'], ['sweep-high', 'high']]) {
    const text = $(id).value.trim();
    if (text === '') { edges[edge] = null; continue; }
    const n = parseNumber(text);
    if (n.error) { refuse($(id), `“${text}” ${n.error}`); return; }
    if (!(n.value > 0)) { refuse($(id), 'must be a number of MHz above 0'); return; }
    edges[edge] = n.value;
  }
  const sweep = edges.low === null && edges.high === null ? null : edges;
  const band = sweep && { low: sweep.low ?? d.band.low, high: sweep.high ?? d.band.high };
  if (band && !(band.low < band.high)) { refuse(null, 'the sweep\'s low edge must be below its high edge'); return; }
  if (band) {
    try {
      studio.engine.analyse(d, { z0: studio.z0, band, levels: false });
    } catch (e) {
      refuse(null, refusalOf(e));
      return;
    }
  }
  if (JSON.stringify(studio.sweep) === JSON.stringify(sweep)) { showSweep(); return; }
  studio.sweep = sweep;
  showSweep();
  update('sweep');
  // the deck sweeps the band too: a run that follows the design follows it
  studio.necPanel.changed();
}

let framePending = false;
studio.store.addEventListener('design', e => {
  if (e.detail.kind === 'preview') {
    studio.necPanel?.changed({ settled: false });
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => { framePending = false; update('preview'); });
    return;
  }
  update(e.detail.kind);
  studio.necPanel?.changed();
});

function edit(where, text, input) {
  const design = studio.store.design;
  let candidate;
  let refusal = null;
  try {
    if (where.field === 'units') {
      candidate = studio.engine.withUnits(design, text);
    } else if (where.field === 'label' || where.field === 'kind' || where.field === 'boom.mounting') {
      candidate = setValue(design, where, text);
      // Elements through a metal boom need its diameter: a mounting chosen before it waits at
      // the diameter's field, and the diameter typed then takes it.
      if (where.field === 'boom.mounting' && text !== 'none' && !(design.boom?.diameter > 0)) {
        studio.editor.clearError(input);
        studio.editor.hold(input);
        const diameter = studio.editor.fieldFor({ field: 'boom.diameter' });
        studio.editor.showNote(diameter, `give the boom's diameter, in ${UNIT_NAMES[design.units]}, for elements ${text === 'bonded' ? 'bonded to' : 'insulated from'} it`);
        diameter.focus();
        return;
      }
    } else {
      const n = parseNumber(text);
      if (n.error) { studio.editor.showError(input, `${text.trim() === '' ? 'A value is needed' : `“${text.trim()}” ${n.error}`}`); return; }
      if (where.field === 'driven' && !Number.isInteger(n.value)) { studio.editor.showError(input, 'must be the number of an element'); return; }
      if (where.field === 'reflector') {
        // the element moved to that distance from the reflector, every other one staying put;
        // kept between its neighbours, as a drag keeps it, so the numbers stay from the rear
        const p = positionsOf(design).map(v => v - positionsOf(design)[0]);
        const k = where.element - 1;
        const past = (k > 0 && !(n.value > p[k - 1])) || (k + 1 < p.length && !(n.value < p[k + 1]));
        if (past) {
          studio.editor.showError(input, k + 1 < p.length
            ? `must lie between element ${k} (${derived(p[k - 1])}) and element ${k + 2} (${derived(p[k + 1])})`
            : `must lie beyond element ${k} (${derived(p[k - 1])})`);
          return;
        }
        candidate = moveElement(design, k, positionsOf(design)[0] + n.value);
      } else if (where.field === 'full') {
        // the whole length tip to tip: the outermost tube longer or shorter by half the difference
        const tubes = design.elements[where.element - 1].tubes;
        const inner = 2 * tubes.slice(0, -1).reduce((sum, t) => sum + t.length, 0);
        if (!(n.value > inner)) {
          studio.editor.showError(input, tubes.length > 1
            ? `must be more than the inner tubes' ${derived(inner)} ${design.units} tip to tip, so that the outermost tube keeps a length`
            : 'must be a length above 0');
          return;
        }
        candidate = setHalfLength(design, where.element - 1, n.value / 2);
      } else candidate = setValue(design, where, n.value);
      if (where.field === 'boom.diameter') {
        const held = studio.editor.held('boom.mounting::');
        if (held) candidate.boom.mounting = held;
      }
    }
    // A boom the published correction does not cover is refused at the boom, not left for the
    // cut sheet to find.
    if (where.field.startsWith('boom.')) studio.engine.cutSheet(candidate);
  } catch (e) {
    refusal = e;
  }
  refusal ??= propose(candidate);
  if (refusal) {
    studio.editor.showError(input, refusalOf(refusal));
    const named = refusal?.field ? studio.editor.fieldFor(fieldOf(refusal)) : null;
    if (named && named !== input) studio.editor.showError(named, refusalOf(refusal));
    return;
  }
  // a mounting held for the diameter is taken with it, or given up by the mounting's own field
  if (where.field.startsWith('boom.')) studio.editor.release();
  studio.editor.clearAllErrors();
}

// The field of the page an engine's error or warning names: [feed] element is the driven element.
function fieldOf({ field, element, tube }) {
  if (field === 'element' && element === undefined) return { field: 'driven' };
  return { field, element, tube };
}

async function structure(action, i) {
  const design = studio.store.design;
  const make = { 'add-tube': addTube, 'remove-tube': removeTube, 'remove-element': removeElement,
                 'insert-ahead': (d, k) => insertElement(d, k, true) }[action];
  let candidate;
  try {
    candidate = make(design, i);
    studio.engine.check(candidate);
  } catch (e) {
    say(`Element ${i + 1}: ${refusalOf(e)}`, true);
    return;
  }
  // The feed stays on the element it was on; where it cannot (the phased pair is always elements
  // 2 and 3; a driven element removed), the page asks first.
  if (movesFeed(design, action, i)) {
    const pair = 'The phased pair is always elements 2 and 3: ';
    const k = Math.min(i + 1, design.elements.length - 1);
    const question = design.feed.kind === 'single'
      ? `Element ${i + 1} is the driven element: removed, the feed goes to element ${k} (the one now numbered ${k === i + 1 ? i + 2 : k}). Remove it?`
      : pair + {
        'insert-ahead:0': 'a new element ahead of element 1 becomes element 2, driven; element 2 becomes element 3, still driven, and element 3 becomes element 4, a director. Insert it?',
        'insert-ahead:1': 'a new element ahead of element 2 becomes element 3, driven, and element 3 becomes element 4, a director. Insert it?',
        'remove-element:0': 'with element 1 removed, element 2 becomes element 1, the reflector, and elements 3 and 4 become the driven pair. Remove it?',
        'remove-element:1': 'with element 2 removed, element 3 becomes element 2, and element 4, a director, becomes element 3, driven. Remove it?',
        'remove-element:2': 'with element 3 removed, element 4, a director, becomes element 3, driven. Remove it?',
      }[`${action}:${i}`];
    if (!await ask(question, action === 'insert-ahead' ? 'Insert it' : 'Remove it', 'Leave it')) {
      say('The design is left as it was.');
      return;
    }
  }
  // while the question was open nothing else can change the design, but the door checks again
  if (studio.store.design !== design) { say('The design changed meanwhile; nothing was done.'); return; }
  const refusal = propose(candidate);
  if (refusal) say(`Element ${i + 1}: ${refusalOf(refusal)}`, true);
}

// Replaces the working design, asking first if it has changes not saved to a file.
async function replaceWith(design, name, what) {
  if (studio.store.dirty) {
    const yes = await ask(`The working design “${studio.store.design.label}” has changes that are not saved to a file. Replace it with ${what}?`, 'Replace it', 'Keep it');
    if (!yes) { say('The working design is kept.'); return false; }
  }
  studio.name = name;
  studio.nec = null;
  // another design is swept over its own band until another is asked for
  studio.sweep = null;
  $('nec-status').textContent = '';
  studio.editor.release();
  studio.editor.clearAllErrors();
  studio.store.load(design);
  showSweep();
  followExample();
  return true;
}

// The Example menu shows the example the working design came from, and none for another design.
function followExample() {
  const ex = studio.examples.find(x => x.name === studio.name);
  $('example-select').value = ex ? ex.name : '';
}

// Opens a design file's bytes (or an example's text) as qyx-batch reads the file: `size` is the
// file's own size, which the bytes handed over may stop short of (a file too large for any
// design).
async function openText(text, name, size) {
  let result;
  try {
    result = studio.engine.read(text, name, size);
  } catch (e) {
    // the reader's message names the file, as qyx-batch's does
    say(`${e?.message ?? e}`, true);
    return false;
  }
  if (await replaceWith(result.design, name, name)) {
    const w = result.warnings?.length ? ` (${result.warnings.length} warning${result.warnings.length > 1 ? 's' : ''}, listed under the table)` : '';
    say(`Opened ${name}${w}.`);
    return true;
  }
  return false;
}

function save(kind) {
  const d = studio.store.design, e = studio.engine;
  const stem = stemOf(studio.name, d.label);
  const makers = {
    toml: () => [`${stem}.toml`, e.toToml(d)],
    yag: () => [`${stem}.yag`, e.toYag(d)],
    maa: () => [`${stem}.maa`, e.toMaa(d)],
    nec: () => [`${stem}.nec`, e.necDeck(d, sweepBand())],
    s1p: () => [`${stem}.s1p`, e.touchstone(d, studio.z0, sweepBand())],
    csv: () => [`${stem}.csv`, e.csv(d, studio.z0, undefined, sweepBand())],
    'cut-csv': () => [`${stem}-cut-sheet.csv`, e.cutSheetCsv(d)],
  };
  try {
    const [name, text] = makers[kind]();
    download(name, text, kind.endsWith('csv') ? 'text/csv' : 'text/plain');
    // The fixed-column file has no place for the boom: the design is not all saved until a TOML
    // file holds it.
    const lostYag = kind === 'yag'
      ? [d.boom && 'the boom mounting', d.feed?.gap !== undefined && 'the feed gap', d.feedline && 'the line to the shack'].filter(Boolean)
      : [];
    if (lostYag.length) {
      const them = lostYag.length > 1 ? 'them' : 'it';
      say(`Saved ${name}; the fixed-column file has no place for ${lostYag.join(' or ')} and leaves ${them} out: save as TOML to keep ${them}.`);
      return;
    }
    // Nor has the .maa file a place for the boom, the match or the model.
    const lost = kind === 'maa' ? leftOutOfMaa(d) : [];
    if (lost.length) {
      say(`Saved ${name}; a .maa file has no place for ${lost.join(' or ')} and leaves ${lost.length > 1 ? 'them' : 'it'} out: save as TOML to keep ${lost.length > 1 ? 'them' : 'it'}.`);
      return;
    }
    if (kind === 'toml' || kind === 'yag' || kind === 'maa') { studio.store.dirty = false; persist(); }
    say(`Saved ${name}.`);
  } catch (err) {
    say(`Cannot save ${kind === 'cut-csv' ? 'the cut sheet' : `as ${kind}`}: ${messageOf(err)}`, true);
  }
}

function setZ0(input) {
  const n = parseNumber(input.value);
  const note = $('z0-error');
  if (n.error || !(n.value > 0)) {
    input.setAttribute('aria-invalid', 'true');
    note.textContent = n.error ? `“${input.value.trim()}” ${n.error}` : 'must be above 0 ohms';
    note.hidden = false;
    return;
  }
  input.removeAttribute('aria-invalid');
  note.hidden = true;
  studio.z0 = Math.fround(n.value);
  input.value = local(shortest(studio.z0));
  update('z0');
}

// The printed report, made from the page as it is when it is printed.
function makeReport() {
  const d = studio.store.design, a = studio.analysis;
  if (!d) return;
  const band = sweepBand();
  const lines = [
    `${d.elements.length} element${d.elements.length === 1 ? '' : 's'}${a ? ` on a boom of ${local(String(Number(a.boomLength.toPrecision(6))))} ${d.units}` : ''}; ` +
      `band ${local(String(d.band.low))} to ${local(String(d.band.high))} MHz` +
      (band ? `, swept ${local(String(band.low))} to ${local(String(band.high))} MHz` : ''),
    (d.feed.kind === 'phased' ? `Fed at the phased pair, elements 2 and 3, a line of ${local(shortest(d.feed.zo))} ohm between them`
      : `Fed at element ${d.feed.element} alone`) +
      (d.match ? `, through a ${d.match.kind === 'hairpin' ? 'hairpin' : `${shortest(d.match.ratio)}:1 balun`} onto ${local(shortest(d.match.z0))} ohm` : '') +
      (a?.model === 'calibrated' ? '; figures in the model calibrated to NEC-2' : ''),
  ];
  const live = a?.points.filter(p => !p.failed) ?? [];
  if (live.length) {
    const gains = live.map(p => p.gainDbi), fbs = live.map(p => p.fbDb);
    lines.push(`Gain ${Math.min(...gains).toFixed(2)} to ${Math.max(...gains).toFixed(2)} dBi, F/B ${Math.min(...fbs).toFixed(2)} dB at its worst`);
  }
  lines.push($('swr-band').textContent);
  if ($('freq-out').textContent) lines.push(`Patterns at ${$('freq-out').textContent}${studio.nec?.key === necKey() ? '; NEC-2 dashed in red' : ''}`);
  if (studio.name) lines.push(`From ${studio.name}; QYX Studio`);
  buildReport($('report'), { heading: d.label || 'Untitled design', lines, cutSheet: $('cut-sheet').textContent });
}

async function start() {
  say('Loading the engine…');
  try {
    studio.engine = await loadEngine();
  } catch (e) {
    say(`The engine could not be loaded: ${e?.message ?? e}`, true);
    return;
  }
  studio.editor = new Editor($('design-form'), $('element-table'), { edit, structure });
  studio.boom = new BoomView($('boom'), {
    accepts,
    // a drag or a key stopped short of where it was taken: why, in the reader's words
    atLimit: refused => {
      try { studio.engine.check(refused); } catch (e) { say(`It stops at the limit: ${refusalOf(e)}`); }
    },
    preview: (d, at) => propose(d, { preview: true, at }), endPreview: () => studio.store.endPreview(),
    cancelPreview: () => studio.store.cancelPreview(), change: d => propose(d),
  });
  studio.necPanel = new NecPanel({
    deck: () => ({ text: studio.engine.necDeck(studio.store.design, sweepBand()), design: studio.store.design,
                   band: sweepBand(), key: necKey() }),
    drawn: () => studio.nec?.key === necKey(),
    figures: (output, design, band) => studio.engine.necFigures(output, design, band),
    result: (figures, key) => {
      // a run of a design since changed is not drawn over the design as it is now
      if (key !== necKey()) return false;
      studio.nec = { key, points: figures.points ?? figures };
      update('nec');
      return true;
    },
  });
  studio.match = new MatchPanel({
    design: () => studio.store.design,
    size: (design, request) => studio.engine.sizeMatch(design, request),
    change: design => {
      const refusal = propose(design);
      if (refusal) { say(`The match cannot be applied: ${refusalOf(refusal)}`, true); return; }
      studio.editor.clearAllErrors();
    },
    message: messageOf,
  });
  studio.feedline = new FeedlinePanel({
    design: () => studio.store.design,
    cables: studio.engine.cables(),
    change: design => {
      const refusal = propose(design);
      if (!refusal) studio.editor.clearAllErrors();
      return refusal;
    },
    message: messageOf,
  });
  studio.ground = new GroundPanel($('ground-section'), $('polar-elevation'), {
    propose: (d, { preview }) => propose(d, { preview }),
    endPreview: () => studio.store.endPreview(),
    elevation: (d, mhz, options) => studio.engine.elevation(d, mhz, options),
    message: messageOf,
  });
  studio.optimisePanel = new OptimisePanel({
    start: () => {
      const design = studio.store.design;
      studio.engine.check(design);
      return { design, toml: studio.engine.tomlText(design), name: studio.name || design.fileName || design.label,
               key: JSON.stringify(design), analysis: studio.analysis };
    },
    changed: key => key !== JSON.stringify(studio.store.design),
    checkNec: () => studio.necPanel.run(),
    // The start pinned, then the result (the TOML text qyx-opt writes) read as a file is and
    // applied through the one door, as one edit.
    apply: (toml, job) => {
      const result = studio.engine.read(toml, job.design.fileName ?? 'optimised.toml').design;
      if (job.design.fileName !== undefined) result.fileName = job.design.fileName;
      else delete result.fileName;
      if (job.design.format !== undefined) result.format = job.design.format;
      else delete result.format;
      const snap = studio.snapshots.pin(job.design, job.analysis);
      snap.name = 'Before optimising';
      snap.analysisZ0 = studio.z0;
      const refusal = propose(result);
      if (refusal) {
        studio.snapshots.remove(snap.id);
        throw new Error(`the result cannot be applied: ${messageOf(refusal)}`);
      }
      return `The start is pinned as “${snap.name}”; Undo gives it back.`;
    },
  });
  studio.examples = loadExamples($('example-select'));
  $('example-load').addEventListener('click', () => {
    const ex = studio.examples.find(x => x.name === $('example-select').value);
    if (ex) openText(ex.text, ex.name);
  });
  // A file is handed to the engine as its bytes, as qyx-batch reads it: no more of them than the
  // engine needs to see that it is larger than any design file, with the file's own size, so that
  // such a file is refused as the programs refuse it without being held whole.
  onFiles($('file-input'), document.body, async (file, others) => {
    const bytes = new Uint8Array(await file.slice(0, studio.engine.heldBytes).arrayBuffer());
    const opened = await openText(bytes, file.name, file.size);
    if (others.length) {
      const names = others.map(f => f.name).join(', ');
      const said = $('status').textContent;
      say(`${said} ${others.length === 1 ? `${names} was` : `${names} were`} not opened: the page holds one design at a time, so drop or pick one file.`, !opened || $('status').classList.contains('error'));
    }
  });
  $('new-open').addEventListener('click', () => openNewDesign(studio.engine, async d => {
    if (await replaceWith(d, '', 'a new design')) say(`A new design: ${d.label}.`);
  }));
  $('undo').addEventListener('click', () => studio.store.undo());
  $('redo').addEventListener('click', () => studio.store.redo());
  for (const b of document.querySelectorAll('[data-save]')) b.addEventListener('click', () => save(b.dataset.save));
  $('cut-csv').addEventListener('click', () => save('cut-csv'));
  $('discard').addEventListener('click', async () => {
    if (!await ask('Discard the working design and its snapshots? What is not saved to a file is lost.', 'Discard', 'Keep')) return;
    discardWorking();
    studio.snapshots.restore([]);
    studio.store.dirty = false;
    await loadDefault();
    say('The working design was discarded.');
  });
  $('z0').addEventListener('change', e => setZ0(e.target));
  // made as the page is printed, from the browser's Print too
  addEventListener('beforeprint', makeReport);
  $('print-report').addEventListener('click', () => print());
  for (const id of ['sweep-low', 'sweep-high']) {
    $(id).addEventListener('change', setSweep);
    $(id).addEventListener('keydown', e => { if (e.key === 'Enter') { setSweep(); e.preventDefault(); } });
  }
  $('sweep-own').addEventListener('click', () => {
    $('sweep-low').value = '';
    $('sweep-high').value = '';
    setSweep();
  });
  $('tab-keep').addEventListener('click', () => {
    studio.detached = false;
    $('tab-warning').hidden = true;
    persist();
    say('This tab keeps the working design in the browser again.');
  });
  $('tab-take').addEventListener('click', async () => {
    const other = loadWorking();
    if (!other || storedRefusal(other)) { say('The other tab\'s working design cannot be opened here.', true); return; }
    if (studio.store.dirty && !await ask('Take the other tab\'s working design? This tab\'s changes not saved to a file are lost.', 'Take it', 'Keep this one')) return;
    studio.detached = false;
    $('tab-warning').hidden = true;
    restore(other);
    say('This tab now has the other tab\'s working design.');
  });
  $('recover-download').addEventListener('click', () => {
    const refused = refusedWorking() ?? studio.refused;
    if (!refused) return;
    if (typeof refused.design !== 'object' || refused.design === null) { say('What was kept is not a design, and there is nothing to download.', true); return; }
    download(`${stemOf(refused.name, refused.design?.label ?? '')}-refused.toml`, studio.engine.tomlText(refused.design));
  });
  $('recover-forget').addEventListener('click', async () => {
    if (!await ask('Forget the design kept from your last visit that cannot be opened? What is not downloaded is lost.', 'Forget it', 'Keep it')) return;
    forgetRefused();
    studio.refused = null;
    $('recover').hidden = true;
  });
  // Closing or reloading the tab asks first while the latest changes are neither in a file nor
  // in the browser's storage (another tab keeps the design, or the storage is full).
  addEventListener('beforeunload', e => {
    if (!(studio.unstored && studio.store.dirty)) return;
    e.preventDefault();
    e.returnValue = '';
  });
  $('freq').addEventListener('input', e => { studio.index = Number(e.target.value); studio.mhz = null; update('frequency'); });
  // any frequency of the band, typed in MHz
  $('freq-mhz').addEventListener('change', e => {
    const n = parseNumber(e.target.value);
    const note = $('freq-mhz-error');
    const ok = !n.error && pickFrequency(n.value);
    if (ok) e.target.removeAttribute('aria-invalid'); else e.target.setAttribute('aria-invalid', 'true');
    note.hidden = ok;
    if (!ok) {
      const fs = studio.analysis?.points.map(p => p.mhz) ?? [];
      note.textContent = n.error ? `“${e.target.value.trim()}” ${n.error}`
        : `must be in the band, ${Math.min(...fs).toFixed(3)} to ${Math.max(...fs).toFixed(3)} MHz`;
    }
  });
  // the cursor on every chart; a click on a sweep chart picks its frequency for the patterns,
  // to the kHz the page shows it in
  attachCursors(Object.values(ids), mhz => {
    const fs = studio.analysis?.points.map(p => p.mhz) ?? [];
    pickFrequency(fs.includes(mhz) ? mhz : Math.round(mhz * 1000) / 1000);
  });
  // a chart whose width changed is drawn again at its new width
  watchWidths(Object.values(ids), () => {
    if (!studio.chartArgs) return;
    drawCharts(...studio.chartArgs);
    refreshCursors(Object.values(ids));
  });
  $('scale').addEventListener('change', e => { studio.scale = e.target.value; update('scale'); });
  // The model is part of the design, saved with it: an edit, undone as any other.
  $('model').addEventListener('change', e => {
    const candidate = { ...studio.store.design };
    if (e.target.value === 'calibrated') candidate.analysis = { model: 'calibrated' };
    else delete candidate.analysis;
    const refusal = propose(candidate);
    if (refusal) {
      e.target.value = studio.store.design.analysis?.model ?? 'specified';
      say(`The model cannot be changed: ${refusalOf(refusal)}`, true);
    }
  });
  $('pin').addEventListener('click', () => {
    if (!studio.analysis) return;
    const s = studio.snapshots.pin(studio.store.design, studio.analysis);
    s.analysisZ0 = studio.z0;
    s.analysisSweep = sweepKey();
    say(`Pinned ${s.name}.`);
    update('snapshot');
  });
  document.addEventListener('keydown', e => {
    if (e.target.closest?.('input, select, textarea') || !(e.ctrlKey || e.metaKey)) return;
    const k = e.key.toLowerCase();
    if (k === 'z' && !e.shiftKey) { studio.store.undo(); e.preventDefault(); }
    else if ((k === 'z' && e.shiftKey) || k === 'y') { studio.store.redo(); e.preventDefault(); }
  });

  // Another tab keeps its own working design: this one stops keeping its own, rather than write
  // over the other's, and says so until this tab keeps its design again or takes the other's.
  onOtherTab(() => {
    if (studio.detached) return;
    studio.detached = true;
    studio.unstored = true;
    $('tab-warning').hidden = false;
  });
  const saved = loadWorking();
  const refusal = saved ? storedRefusal(saved) : null;
  if (saved && !refusal) {
    // read before the restored design is kept again
    const unkept = wasUnkept();
    restore(saved);
    say(unkept
      ? `The working design last kept in the browser${saved.keptAt ? ` (at ${new Date(saved.keptAt).toLocaleTimeString()})` : ''} is back, not the latest: the changes after it could not be kept, as the browser's storage was full.`
      : 'The working design from your last visit is back.', unkept);
  } else {
    // A kept design the engine refuses is never opened as if it were fine: it is set aside, to
    // be downloaded as TOML and put right, and the page starts on the example.
    // Where even that cannot be kept, this tab keeps nothing rather than write over it.
    if (refusal) {
      studio.refused = saved;
      if (!keepRefused(saved)) studio.detached = true;
    }
    await loadDefault();
    say('');
  }
  showRefused();
  document.documentElement.dataset.ready = 'true';
  document.dispatchEvent(new CustomEvent('studio-ready'));
}

// The engine's refusal of a kept state's design (null when it stands), in its words.
function storedRefusal(state) {
  try {
    studio.engine.check(state.design);
    return null;
  } catch (e) {
    return e;
  }
}

function showRefused() {
  const refused = refusedWorking() ?? studio.refused;
  $('recover').hidden = !refused;
  if (!refused) return;
  const why = storedRefusal(refused);
  $('recover-text').textContent = `The working design kept from your last visit, “${refused.design?.label ?? ''}”, cannot be opened: ${why ? messageOf(why) : 'it is not a design'}. It is kept aside in the browser: download it as TOML, put it right and open it.`;
}

function restore(saved) {
  studio.name = saved.name ?? '';
  studio.z0 = saved.z0 ?? 50;
  $('z0').value = local(shortest(studio.z0));
  const edge = v => (Number.isFinite(v) && v > 0 ? v : null);
  studio.sweep = saved.sweep && (edge(saved.sweep.low) || edge(saved.sweep.high)) ? { low: edge(saved.sweep.low), high: edge(saved.sweep.high) } : null;
  showSweep();
  studio.snapshots.restore(saved.snapshots);
  studio.nec = null;
  studio.editor.release();
  studio.editor.clearAllErrors();
  studio.store.load(saved.design, { dirty: !!saved.dirty });
  followExample();
}

async function loadDefault() {
  studio.sweep = null;
  const ex = studio.examples.find(x => x.name === '20el-70cm-single.toml') ?? studio.examples[0];
  studio.name = ex ? ex.name : '';
  const design = ex ? studio.engine.read(ex.text, ex.name).design
                    : studio.engine.newDesign({ lowMHz: 14, highMHz: 14.35, elements: 5, diameter: 1, units: 'in' });
  studio.store.load(design);
  showSweep();
  followExample();
}

start();
