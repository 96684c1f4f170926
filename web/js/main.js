// QYX Studio: wires the working design, the engine and the views together. Every change is
// analysed at once and every view redrawn; a drag redraws once per frame.

import { loadEngine } from '../engine/engine.js';
import { Store } from './store.js';
import { Editor } from './editor.js';
import { BoomView } from './boom.js';
import { drawCharts, swrOf } from './charts.js';
import { Snapshots, CURRENT, NEC } from './snapshots.js';
import { NecPanel } from './nec-panel.js';
import { MatchPanel } from './match.js';
import { OptimisePanel } from './optimise-panel.js';
import { saveWorking, loadWorking, discardWorking, onOtherTab, keepRefused, refusedWorking, forgetRefused, markUnkept, wasUnkept } from './storage.js';
import { onFiles, download, stemOf, maaRefusal, leftOutOfMaa } from './files.js';
import { ask } from './ask.js';
import { setValue, parseNumber, insertElement, removeElement, addTube, removeTube, shortest, movesFeed, UNIT_NAMES } from './design.js';
import { figuresRows, warningItems, legendItems, apartNotes, bandApartNotes } from './readout.js';
import { openNewDesign } from './new-design.js';
import { loadExamples } from './examples-menu.js';

const $ = id => document.getElementById(id);
const studio = {
  engine: null, store: new Store(), snapshots: new Snapshots(), name: '', z0: 50, index: 9,
  scale: 'linear', analysis: null, nec: null, updates: 0, lastUpdateMs: 0, examples: [],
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
  return studio.engine.analyse(design, { z0: studio.z0 });
}

function traces() {
  const list = [];
  if (studio.analysis) list.push({ ...CURRENT, z0: studio.z0, points: studio.analysis.points });
  for (const s of studio.snapshots.list) {
    if (!s.analysis || s.analysisZ0 !== studio.z0) {
      try { s.analysis = analyse(s.design); s.analysisZ0 = studio.z0; } catch { s.analysis = null; }
    }
    if (s.analysis) list.push({ name: s.name, colour: s.colour, z0: studio.z0, points: s.analysis.points, snapshot: s.id });
  }
  if (studio.nec && studio.nec.key === JSON.stringify(studio.store.design)) {
    list.push({ name: 'NEC-2', colour: NEC.colour, dash: NEC.dash, points: studio.nec.points.map(necPoint) });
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
  if (studio.nec && studio.nec.key !== JSON.stringify(design) && kind !== 'preview') {
    studio.nec = null;
    $('nec-status').textContent = 'The design has changed since the NEC-2 run; run it again to compare.';
  }
  const a = studio.analysis;
  const shown = traces();
  const index = Math.min(studio.index, (a?.points.length ?? 19) - 1);
  const t4 = performance.now();
  const { band, at } = drawCharts(ids, shown, { z0: studio.z0, index, scale: studio.scale, matched: !!design.match });
  const t5 = performance.now();
  $('freq').max = String((a?.points.length ?? 19) - 1);
  $('freq-out').textContent = a ? `${a.points[index].mhz.toFixed(3)} MHz` : '';
  const z0Text = shortest(studio.z0);
  $('swr-band').textContent = band
    ? `SWR ≤ 2 on ${z0Text} Ω: ${band.lo.toFixed(3)} to ${band.hi.toFixed(3)} MHz, ${band.width.toFixed(3)} MHz wide (${band.percent.toFixed(2)} %)` +
      (band.fromLowEdge || band.toHighEdge ? ', reaching the band edge' : '')
    : `SWR ≤ 2 on ${z0Text} Ω: none in the band`;
  $('point-figures').replaceChildren(...figuresRows(at));
  const necShown = shown.find(t => t.name === 'NEC-2');
  const apart = [...apartNotes(at), ...bandApartNotes(a?.points, necShown?.points)];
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
  showCutSheet(design);
  studio.match.draw(design, kind);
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
function showCutSheet(design) {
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
                           z0: studio.z0, snapshots: studio.snapshots.toJSON() });
  studio.unstored = !ok;
  if (!ok) {
    markUnkept();
    say('The browser refused to keep the working design (its storage is full): save it to a file before you leave the page.', true);
  } else {
    markUnkept(false);
  }
}

let framePending = false;
studio.store.addEventListener('design', e => {
  if (e.detail.kind === 'preview') {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => { framePending = false; update('preview'); });
    return;
  }
  update(e.detail.kind);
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
      candidate = setValue(design, where, n.value);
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
    studio.editor.showError(input, messageOf(refusal));
    const named = refusal?.field ? studio.editor.fieldFor(fieldOf(refusal)) : null;
    if (named && named !== input) studio.editor.showError(named, messageOf(refusal));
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
    say(`Element ${i + 1}: ${messageOf(e)}`, true);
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
  if (refusal) say(`Element ${i + 1}: ${messageOf(refusal)}`, true);
}

// Replaces the working design, asking first if it has changes not saved to a file.
async function replaceWith(design, name, what) {
  if (studio.store.dirty) {
    const yes = await ask(`The working design “${studio.store.design.label}” has changes that are not saved to a file. Replace it with ${what}?`, 'Replace it', 'Keep it');
    if (!yes) { say('The working design is kept.'); return false; }
  }
  studio.name = name;
  studio.nec = null;
  $('nec-status').textContent = '';
  studio.editor.release();
  studio.editor.clearAllErrors();
  studio.store.load(design);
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
    nec: () => [`${stem}.nec`, e.necDeck(d)],
    s1p: () => [`${stem}.s1p`, e.touchstone(d, studio.z0)],
    csv: () => [`${stem}.csv`, e.csv(d, studio.z0)],
    'cut-csv': () => [`${stem}-cut-sheet.csv`, e.cutSheetCsv(d)],
  };
  try {
    const [name, text] = makers[kind]();
    download(name, text, kind.endsWith('csv') ? 'text/csv' : 'text/plain');
    // The fixed-column file has no place for the boom: the design is not all saved until a TOML
    // file holds it.
    if (kind === 'yag' && d.boom) {
      say(`Saved ${name}; the fixed-column file has no place for the boom mounting and leaves it out: save as TOML to keep it.`);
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
  input.value = shortest(studio.z0);
  update('z0');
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
      try { studio.engine.check(refused); } catch (e) { say(`It stops at the limit: ${messageOf(e)}`); }
    },
    preview: (d, at) => propose(d, { preview: true, at }), endPreview: () => studio.store.endPreview(),
    cancelPreview: () => studio.store.cancelPreview(), change: d => propose(d),
  });
  studio.necPanel = new NecPanel({
    deck: () => ({ text: studio.engine.necDeck(studio.store.design), design: studio.store.design, key: JSON.stringify(studio.store.design) }),
    figures: (output, design) => studio.engine.necFigures(output, design),
    result: (figures, key) => {
      // a run of a design since changed is not drawn over the design as it is now
      if (key !== JSON.stringify(studio.store.design)) return false;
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
      if (refusal) { say(`The match cannot be applied: ${messageOf(refusal)}`, true); return; }
      studio.editor.clearAllErrors();
    },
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
  $('freq').addEventListener('input', e => { studio.index = Number(e.target.value); update('frequency'); });
  $('scale').addEventListener('change', e => { studio.scale = e.target.value; update('scale'); });
  // The model is part of the design, saved with it: an edit, undone as any other.
  $('model').addEventListener('change', e => {
    const candidate = { ...studio.store.design };
    if (e.target.value === 'calibrated') candidate.analysis = { model: 'calibrated' };
    else delete candidate.analysis;
    const refusal = propose(candidate);
    if (refusal) {
      e.target.value = studio.store.design.analysis?.model ?? 'specified';
      say(`The model cannot be changed: ${messageOf(refusal)}`, true);
    }
  });
  $('pin').addEventListener('click', () => {
    if (!studio.analysis) return;
    const s = studio.snapshots.pin(studio.store.design, studio.analysis);
    s.analysisZ0 = studio.z0;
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
  $('z0').value = shortest(studio.z0);
  studio.snapshots.restore(saved.snapshots);
  studio.nec = null;
  studio.editor.release();
  studio.editor.clearAllErrors();
  studio.store.load(saved.design, { dirty: !!saved.dirty });
  followExample();
}

async function loadDefault() {
  const ex = studio.examples.find(x => x.name === '20el-70cm-single.toml') ?? studio.examples[0];
  studio.name = ex ? ex.name : '';
  const design = ex ? studio.engine.read(ex.text, ex.name).design
                    : studio.engine.newDesign({ lowMHz: 14, highMHz: 14.35, elements: 5, diameter: 1, units: 'in' });
  studio.store.load(design);
  followExample();
}

start();
