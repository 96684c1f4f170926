// The engine of QYX Studio: QYX's own C++ (the design readers and writers,
// the analysis and qyx-batch's text outputs) compiled to WebAssembly
// (qyx-core.wasm, with its JavaScript glue qyx-core.js), behind one small
// interface. Where the browser runs WebAssembly's SIMD instructions and its
// exception handling, the engine is the build whose core takes four lanes
// at a time (qyx-core-simd.wasm, its glue qyx-core-simd.js); its figures are
// the same floats, bit for bit.
//
// A design is a plain object with the TOML design's own keys and meaning:
//
//   { label, units: "in"|"mm"|"cm"|"m"|"ft", band: { low, high },
//     feed: { kind: "phased", zo } | { kind: "single", element },
//     boom?: { mounting: "insulated"|"bonded"|"none", diameter? },
//     match?: { kind: "hairpin", z0, wire, spacing, length } | { kind: "balun", z0, ratio },
//     feedline?: { cable, length },  // the line to the shack; length "30m" or in the design's units
//     elements: [ { position } or { spacing }, tubes: [ { diameter, length } ] ] }
//
// elements from the rear, tubes from the boom outwards (each length one side
// of the boom). Each number is the design's own, in its units, as the file
// gave it or as it was typed; the engine hands the design to the C++ reader
// as a TOML design, so it stores exactly the float a file with those numbers
// gives, and refuses what a file would be refused for, with the same words.
// A design that was read from a file also carries `fileName`, the name its
// outputs give it (qyx-batch's path), and `format` ("toml" or
// "fixed-column").

import { inlineWasm } from './placement.js';

const kAngleSteps = 180;

// What the C++ side calls each text (web/engine_binding.h).
const Text = { toml: 0, fixedColumn: 1, necDeck: 2, touchstone: 3, csv: 4, table: 5, cutSheet: 6, cutSheetCsv: 7, maa: 8 };

// A design the readers refuse, or a value that cannot stand: the reader's
// message, and where it lies (element and tube 1-based, the field by the
// design's key; line and column in the file, for a file read).
export class DesignError extends Error {
  constructor(issue) {
    super(issue.message);
    this.name = 'DesignError';
    for (const key of ['element', 'tube', 'field', 'line', 'column']) {
      if (issue[key] !== undefined) this[key] = issue[key];
    }
  }
}

// ---- a design as TOML text for the C++ reader ----

// A number as TOML writes it: the shortest text that reads back as the same
// double; what is not a number is handed over as it is, for the reader to
// refuse in its own words.
function tomlValue(value) {
  if (typeof value === 'number') {
    if (Number.isNaN(value)) return 'nan';
    if (value === Infinity) return 'inf';
    if (value === -Infinity) return '-inf';
    if (Number.isInteger(value) && Math.abs(value) < 1e15) return String(value);
    const text = String(value);
    // "1e+21" and "1.5e-7" are TOML floats; a bare integer beyond 1e15 might
    // not fit TOML's integers.
    return /[.e]/.test(text) ? text : value.toExponential();
  }
  if (typeof value === 'string') return tomlString(value);
  if (typeof value === 'boolean') return String(value);
  return tomlString(String(value));
}

function tomlString(text) {
  // JSON's escapes are TOML's, but for DEL, which TOML wants escaped too.
  return JSON.stringify(text).replace(/\u007f/g, '\\u007f');
}

// The TOML text of `design`, and for each of its lines what it holds, so
// that a refusal is placed at the field it names.
function designToml(design) {
  const lines = [];
  const where = [];
  const put = (text, place = {}) => {
    lines.push(text);
    where.push(place);
  };
  if (design === null || typeof design !== 'object') throw new DesignError({ message: 'no design' });
  if (design.label !== undefined) put(`label = ${tomlValue(design.label)}`, { field: 'label' });
  if (design.units !== undefined) put(`units = ${tomlValue(design.units)}`, { field: 'units' });
  const band = design.band || {};
  put('[band]', { field: 'band' });
  if (band.low !== undefined) put(`low = ${tomlValue(band.low)}`, { field: 'low' });
  if (band.high !== undefined) put(`high = ${tomlValue(band.high)}`, { field: 'high' });
  const feed = design.feed || {};
  put('[feed]', { field: 'feed' });
  if (feed.kind !== undefined) put(`kind = ${tomlValue(feed.kind)}`, { field: 'kind' });
  if (feed.zo !== undefined) put(`zo = ${tomlValue(feed.zo)}`, { field: 'zo' });
  if (feed.element !== undefined) put(`element = ${tomlValue(feed.element)}`, { field: 'element' });
  if (feed.gap !== undefined) put(`gap = ${tomlValue(feed.gap)}`, { field: 'feed.gap' });
  // The tables a design may add: how its elements sit on the boom, what
  // matches its feed to the line, the line to the shack, and the model it
  // is analysed in; each key
  // as the page holds it.
  for (const table of ['boom', 'match', 'feedline', 'analysis', 'ground', 'stack']) {
    const value = design[table];
    if (value === undefined || value === null) continue;
    put(`[${table}]`, { table, field: table });
    for (const [key, v] of Object.entries(value)) {
      if (v !== undefined) put(`${key} = ${tomlValue(v)}`, { table, field: `${table}.${key}` });
    }
  }
  const elements = Array.isArray(design.elements) ? design.elements : [];
  elements.forEach((e, i) => {
    const element = i + 1;
    put('[[element]]', { element, field: 'element' });
    const el = e || {};
    if (el.position !== undefined) put(`position = ${tomlValue(el.position)}`, { element, field: 'position' });
    if (el.spacing !== undefined) put(`spacing = ${tomlValue(el.spacing)}`, { element, field: 'spacing' });
    const tubes = Array.isArray(el.tubes) ? el.tubes : [];
    if (tubes.length === 0) put('tubes = []', { element, field: 'tubes' });
    tubes.forEach((t, j) => {
      const tube = j + 1;
      put('[[element.tubes]]', { element, tube, field: 'tubes' });
      const tb = t || {};
      if (tb.diameter !== undefined) put(`diameter = ${tomlValue(tb.diameter)}`, { element, tube, field: 'diameter' });
      if (tb.length !== undefined) put(`length = ${tomlValue(tb.length)}`, { element, tube, field: 'length' });
    });
  });
  return { text: `${lines.join('\n')}\n`, where };
}

// A refusal of the design handed over as TOML: placed by the line it
// names, whose line and column mean nothing to the page.
function placedIssue(issue, where) {
  const placed = { message: issue.message };
  const at = issue.line ? where[issue.line - 1] : undefined;
  const element = issue.element || (at && at.element);
  const tube = issue.tube || (at && at.tube);
  // A key of the boom or match table is named with its table's name.
  const field = at && at.table ? at.field : issue.field || (at && at.field);
  if (element) placed.element = element;
  if (tube) placed.tube = tube;
  if (field) placed.field = field;
  return placed;
}

// ---- the module ----

// A file's name as the outputs give it: its last part only.
function safeName(name) {
  const base = String(name).split(/[\\/]/).pop();
  return base && base !== '.' && base !== '..' ? base : 'design';
}

// A module of one function that holds an exception handler (try,
// catch_all) and converts two floats to doubles and back with SIMD
// instructions (f64x2.promote_low_f32x4, f32x4.demote_f64x2_zero, among the
// last the SIMD proposal settled): it validates only where the browser runs
// the SIMD build's code, which needs both.
const kSimdProbe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // the magic number, version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // type: () -> v128
  0x03, 0x02, 0x01, 0x00, // one function of that type
  0x0a, 0x1e, 0x01, 0x1c, 0x00, // code: one body of 28 bytes, no locals
  0x06, 0x40, 0x19, 0x0b, // try, catch_all, end
  0xfd, 0x0c, ...new Array(16).fill(0), // v128.const 0
  0xfd, 0x5f, 0xfd, 0x5e, 0x0b, // f64x2.promote_low_f32x4, f32x4.demote_f64x2_zero, end
]);

// Which build of the engine this browser runs: "simd" or "scalar". Chosen
// once, at start, before either is loaded.
export function engineBuild() {
  return WebAssembly.validate(kSimdProbe) ? 'simd' : 'scalar';
}

// Each build: its glue and its WebAssembly module, a file beside the glue.
// The names stand written out, so that the bundle of the page for a local
// folder (scripts/web-local) holds both.
const kBuilds = {
  simd: { glue: () => import('./qyx-core-simd.js'), wasm: 'qyx-core-simd.wasm' },
  scalar: { glue: () => import('./qyx-core.js'), wasm: 'qyx-core.wasm' },
};
const loading = {};

// Served, the module is fetched as its own file and compiled as it streams
// in (the glue uses WebAssembly.instantiateStreaming where the server gives
// it as application/wasm); a page that holds the module itself (opened from
// a local folder) hands its bytes to the glue.
function loadBuild(build) {
  if (!Object.hasOwn(kBuilds, build)) throw new Error(`no engine build ${build}`);
  if (!loading[build]) {
    loading[build] = (async () => {
      const { glue, wasm } = kBuilds[build];
      const { default: createQyxCore } = await glue();
      const held = inlineWasm(wasm);
      const core = await createQyxCore({
        print: () => {},
        printErr: () => {},
        ...(held
          ? { wasmBinary: held }
          : { locateFile: (path) => (path.endsWith('.wasm') ? new URL(wasm, import.meta.url).href : path) }),
      });
      return makeEngine(core);
    })();
  }
  return loading[build];
}

// Loads the WebAssembly engine once; every call gives the same engine. It
// is the build this browser runs unless `build` names one ("simd" or
// "scalar"; the tests take each). Where the SIMD build was chosen but cannot
// be loaded (a copy of the page without its file, a browser that validates
// the probe yet refuses the module), the scalar build stands in.
export async function loadEngine(build) {
  if (build !== undefined) return loadBuild(build);
  if (engineBuild() === 'scalar') return loadBuild('scalar');
  try {
    return await loadBuild('simd');
  } catch {
    return loadBuild('scalar');
  }
}

// The float of `bits` (a uint32), exactly, as a JavaScript number.
const bitView = new DataView(new ArrayBuffer(4));
function floatOf(bits) {
  if (bits === null) return null;
  bitView.setUint32(0, bits);
  return bitView.getFloat32(0);
}

// A point's figures over its ground or of its stack as the C++ side sends
// them (null for a point that has none): the bits of each figure, null
// where it is not defined, each beam's feed impedance last.
function overGroundOf(f) {
  if (f === null) return null;
  const [peak, takeoff, elevationBw, fb, fr, swr, stackGain, feeds] = f;
  const feed = [];
  for (let b = 0; b + 1 < feeds.length; b += 2) feed.push({ r: floatOf(feeds[b]), x: floatOf(feeds[b + 1]) });
  return {
    peakGainDbi: floatOf(peak),
    takeoffDeg: floatOf(takeoff),
    elevationBwDeg: floatOf(elevationBw),
    fbDb: floatOf(fb),
    frDb: floatOf(fr),
    swr: floatOf(swr),
    stackGainDb: floatOf(stackGain),
    feed,
    bits: { peak, takeoff, elevationBw, fb, fr, swr, stackGain, feeds },
  };
}

// A point as the C++ side sends it: failed, then the bits of each figure
// (null where it is not defined), in this order.
function pointOf(f) {
  const [failed, mhz, gain, gainDbd, fb, fr, zr, zx, swr, beamwidthE, beamwidthH, lr, lx, ...line] = f;
  const bits = { gain, fb };
  if (fr !== null) bits.fr = fr;
  if (zr !== null) {
    bits.zr = zr;
    bits.zx = zx;
  }
  if (lr !== null) {
    bits.lr = lr;
    bits.lx = lx;
  }
  return {
    mhz: floatOf(mhz),
    failed: failed === 1,
    gainDbi: floatOf(gain),
    gainDbd: floatOf(gainDbd),
    fbDb: floatOf(fb),
    frDb: floatOf(fr),
    zFeed: zr === null ? null : { r: floatOf(zr), x: floatOf(zx) },
    // What the line sees: through the design's match, else the feed itself.
    zLine: lr === null ? null : { r: floatOf(lr), x: floatOf(lx) },
    swr: floatOf(swr),
    beamwidthE: floatOf(beamwidthE),
    beamwidthH: floatOf(beamwidthH),
    // Through a line to the shack: its loss and what the shack end sees;
    // null without one.
    shack: line.length ? shackOf(line) : null,
    bits,
  };
}

function shackOf([loss, added, total, sr, sx, swr]) {
  return {
    lossDb: floatOf(loss),
    addedLossDb: floatOf(added),
    totalLossDb: floatOf(total),
    z: sr === null ? null : { r: floatOf(sr), x: floatOf(sx) },
    swr: floatOf(swr),
  };
}

function angleSteps() {
  const angles = new Array(kAngleSteps);
  for (let k = 1; k <= kAngleSteps; ++k) angles[k - 1] = k - 0.5;
  return angles;
}

const kPerInch = { in: 1, mm: 25.4, cm: 2.54, m: 0.0254, ft: 1 / 12 };

function makeEngine(core) {
  const encoder = new TextEncoder();
  const angles = angleSteps();

  // Calls the C function `name`: first the numbers of `lead`, then each of
  // `pairs` (a string or bytes) as a pointer and a length, then `numbers`,
  // then `cString` as a C string. The texts are copied into the module's
  // memory for the call only. Returns the parsed JSON result.
  const call = (name, lead, pairs, numbers, cString) => {
    const held = [];
    const cArgs = [...lead];
    const put = (bytes) => {
      const p = core._malloc(bytes.length + 1);
      held.push(p);
      core.HEAPU8.set(bytes, p);
      core.HEAPU8[p + bytes.length] = 0;
      return p;
    };
    try {
      for (const pair of pairs) {
        const bytes = typeof pair === 'string' ? encoder.encode(pair) : pair;
        cArgs.push(put(bytes), bytes.length);
      }
      cArgs.push(...numbers);
      if (cString !== undefined) cArgs.push(put(encoder.encode(cString)));
      return JSON.parse(core.UTF8ToString(core[`_${name}`](...cArgs)));
    } finally {
      for (const p of held) core._free(p);
    }
  };

  // A sweep band ({ low, high } MHz) as the C side takes it: NaN for the design's own.
  const edges = (band) => (band ? [Number(band.low), Number(band.high)] : [NaN, NaN]);

  const textCall = (what, toml, z0, name, band) => call('qyx_text', [what], [toml], [z0, ...edges(band)], name);

  const onDesign = (design, run) => {
    const toml = designToml(design);
    const result = run(toml.text);
    if (result.error) throw new DesignError(placedIssue(result.error, toml.where));
    return result;
  };

  const nameOf = (design, name) => safeName(name || (design && design.fileName) || 'design.toml');

  const z0Of = (z0) => (z0 === undefined ? 50 : Number(z0));

  const engine = {
    // The lane path the core takes: "simd128" in the SIMD build, "scalar"
    // in the other.
    lanePath: core.UTF8ToString(core._qyx_lane_path()),

    // Reads a design file's text (a string, or its bytes as a Uint8Array)
    // as qyx-batch reads the file `fileName`: { design, warnings }; a file
    // it refuses throws a DesignError with the same message, its line and
    // column, and the element, tube and field it names.
    //
    // `size`, when given, is the file's own size in bytes, where `text`
    // holds only its first bytes (at least heldBytes of them): a
    // file larger than any design is refused as qyx-batch refuses it,
    // without being held whole.
    read(text, fileName = 'design.toml', size) {
      const name = safeName(fileName);
      const bytes = typeof text === 'string' ? encoder.encode(text) : new Uint8Array(text);
      const whole = size === undefined ? bytes.length : Math.max(bytes.length, Number(size));
      const result = call('qyx_read', [], [bytes], [whole], name);
      if (result.error) throw new DesignError(result.error);
      const design = result.design;
      design.fileName = name;
      design.format = result.format;
      return { design, warnings: result.warnings };
    },

    // How much of a file the page need hand to read(): more than the
    // largest design file the readers take (1 MiB).
    heldBytes: 4 << 20,

    // The TOML text the engine is handed for `design`, unchecked: for a
    // design it refuses, a file to put right by hand.
    tomlText(design) {
      return designToml(design).text;
    },

    // The design's warnings, as qyx-batch gives them; a DesignError where
    // the design cannot stand.
    check(design) {
      return onDesign(design, (toml) => call('qyx_check', [], [toml], [])).warnings;
    },

    // The sweep of the 19 points, with the patterns, the band table and the
    // warnings; z0 (ohms, 50 if not given) is the SWR's reference. Each
    // point's figures are the very floats qyx-batch gives (their bits in
    // `bits`); a figure the model cannot give is null, and a failed point
    // (an element current exactly zero) has only its gain and F/B, and no
    // patterns (ePlane and hPlane null). `levels: false` leaves the
    // patterns out. `band` ({ low, high }, MHz) sweeps that band in place
    // of the design's own, as qyx-batch --band LOW,HIGH does; a band that
    // cannot be swept is a DesignError at the field "sweep".
    analyse(design, { z0, levels = true, band } = {}) {
      const reference = z0Of(z0);
      const result = onDesign(design, (toml) =>
        call('qyx_analyse', [], [toml], [reference, levels ? 1 : 0, ...edges(band)], nameOf(design)),
      );
      const heap = core.HEAPF32;
      const base = core._qyx_levels() >> 2;
      const points = result.points.map((fields, n) => {
        const point = pointOf(fields);
        point.angles = angles;
        if (levels && !point.failed) {
          const at = base + n * 2 * kAngleSteps;
          point.ePlane = Array.from(heap.subarray(at, at + kAngleSteps));
          point.hPlane = Array.from(heap.subarray(at + kAngleSteps, at + 2 * kAngleSteps));
        } else {
          point.ePlane = null;
          point.hPlane = null;
        }
        return point;
      });
      return {
        points,
        table: result.table,
        warnings: result.warnings,
        boomFt: floatOf(result.boomFt),
        // In the design's units.
        boomLength: floatOf(result.boomFt) * 12 * result.perInch,
        bandCentreMHz: floatOf(result.bandCentreMHz),
        z0: reference,
        // "specified", or "calibrated": calibrated to NEC-2.
        model: result.model,
        // "30 m of RG-213 (50 ohms, velocity factor 0.66)", or null.
        feedline: result.feedline,
        // Where the beam was analysed ("in free space", "over average ground (...) at 12 m");
        // over a ground or as a stack each point's figures there (null for a failed point),
        // and what the model's limits there call for.
        where: result.where,
        overGround: result.overGround ? result.overGround.map(overGroundOf) : null,
        groundNotes: result.groundNotes ?? [],
      };
    },

    // The gain (dBi) of the design in the plane of its boom where its [ground] and [stack] put
    // it, at `mhz`: elevations 0, step, ..., 180 degrees (0 forward, 90 straight up, past 90
    // the rear), null where the power is zero.
    elevation(design, mhz, { step = 1 } = {}) {
      const result = onDesign(design, (toml) =>
        call('qyx_elevation', [], [toml], [Number(mhz), Number(step)], nameOf(design)),
      );
      return result.dbi.map((dbi, k) => ({ elevationDeg: k * step, dbi }));
    },

    // One point of the design at `mhz`, any frequency (the band's or not):
    // the very point a sweep would give there, by the same routines, its
    // figures as analyse() gives each point (a sweep point's frequency gives
    // that point's bits), with its patterns. `mhz` is taken as the float it
    // rounds to, as a design file's band is.
    // With `band` ({low, high}, MHz), the point of the design swept over that
    // band, as analyse() with the same band.
    pointAt(design, mhz, { z0, band } = {}) {
      const reference = z0Of(z0);
      const result = onDesign(design, (toml) =>
        call('qyx_point', [], [toml], [reference, Number(mhz), ...edges(band)], nameOf(design)),
      );
      const point = pointOf(result.point);
      point.angles = angles;
      if (point.failed) {
        point.ePlane = null;
        point.hPlane = null;
      } else {
        const at = core._qyx_point_levels() >> 2;
        point.ePlane = Array.from(core.HEAPF32.subarray(at, at + kAngleSteps));
        point.hPlane = Array.from(core.HEAPF32.subarray(at + kAngleSteps, at + 2 * kAngleSteps));
      }
      return point;
    },

    // The cables a line to the shack may be: [{ name, z0, velocityFactor,
    // datasheet }], in the order of qyx-batch's table.
    cables() {
      return call('qyx_cables', [], [], []);
    },

    // The TOML design qyx-batch --convert x.toml writes (inches, spacings).
    toToml(design) {
      return onDesign(design, (toml) => textCall(Text.toml, toml, 50, nameOf(design))).text;
    },

    // The fixed-column file qyx-batch --convert x.yag writes; a DesignError
    // where it cannot hold the design (single-fed, or a value beyond its
    // columns).
    toYag(design) {
      return onDesign(design, (toml) => textCall(Text.fixedColumn, toml, 50, nameOf(design))).text;
    },

    // The .maa file qyx-batch --convert x.maa writes; a DesignError for a
    // phased design (the layout has no phasing line).
    toMaa(design) {
      return onDesign(design, (toml) => textCall(Text.maa, toml, 50, nameOf(design))).text;
    },

    // The stepped NEC-2 deck qyx-batch --nec writes (with `band`, the sweep
    // band in place of the design's own, as with analyse).
    necDeck(design, band) {
      return onDesign(design, (toml) => textCall(Text.necDeck, toml, 50, nameOf(design), band)).text;
    },

    // The Touchstone 1-port qyx-batch --s1p writes on z0 (over `band`).
    touchstone(design, z0, band) {
      return onDesign(design, (toml) => textCall(Text.touchstone, toml, z0Of(z0), nameOf(design), band)).text;
    },

    // The CSV qyx-batch --csv writes on z0 (the design column holds the
    // design's fileName, or `name`; over `band`).
    csv(design, z0, name, band) {
      return onDesign(design, (toml) => textCall(Text.csv, toml, z0Of(z0), nameOf(design, name), band)).text;
    },

    // The table qyx-batch --table prints on z0 (over `band`).
    table(design, z0, name, band) {
      return onDesign(design, (toml) => textCall(Text.table, toml, z0Of(z0), nameOf(design, name), band)).text;
    },

    // The cut sheet qyx-batch --cut-sheet prints (headed by the design's
    // fileName, or `name`): each element's position, its full length as cut
    // with the boom correction, and its tubes, in the design's units. A boom
    // too thick for the published correction is a DesignError at
    // boom.diameter, in qyx-batch's words.
    cutSheet(design, name) {
      return onDesign(design, (toml) => textCall(Text.cutSheet, toml, 50, nameOf(design, name))).text;
    },

    // The cut sheet's CSV, one row per tube, as qyx-batch --cut-sheet --csv
    // writes it.
    cutSheetCsv(design) {
      return onDesign(design, (toml) => textCall(Text.cutSheetCsv, toml, 50, nameOf(design))).text;
    },

    // A match sized for the design at its band centre on QYX's feed
    // impedance, as qyx-batch --match KIND OUT sizes it (no nec2c: that
    // runs apart, in "Check in NEC-2"): kind "hairpin" (the driven element's
    // outer tube cut for an L network, a shorted stub across the feed) or
    // "balun" (4:1), onto a line of z0 ohms (50 if not given); the hairpin's
    // wire and spacing are length texts as --hairpin-wire and
    // --hairpin-spacing take them ("3mm", "0.125in"; a bare number in the
    // design's units). { design, figures }: a copy of the design with its
    // `match` and the driven element's new outer tube, and the sizing's
    // lines as qyx-batch prints them under its heading. A request that
    // cannot be sized (a feed resistance above z0, no length that gives the
    // reactance, a gamma) is a DesignError in qyx-batch's words, its field
    // match.kind, match.z0, match.wire or match.spacing where it lies there.
    sizeMatch(design, { kind = 'hairpin', z0, wire = '3mm', spacing = '25mm' } = {}) {
      const result = onDesign(design, (toml) =>
        call('qyx_size_match', [], [toml, String(kind), String(wire), String(spacing)], [z0Of(z0)]),
      );
      const matched = structuredClone(design);
      matched.match = result.match;
      if (result.lengthChanged) matched.elements[result.element - 1].tubes[result.tube - 1].length = result.length;
      return { design: matched, figures: result.figures };
    },

    // The design with its numbers in `units`, each the shortest number that
    // stores the same float: converting back gives the design's floats
    // again, bit for bit.
    withUnits(design, units) {
      const result = onDesign(design, (toml) => call('qyx_with_units', [], [toml], [], String(units)));
      const out = result.design;
      if (design.fileName !== undefined) out.fileName = design.fileName;
      if (design.format !== undefined) out.format = design.format;
      return out;
    },

    // A starting beam for the band: a reflector, the driven element
    // (`feed` 'single') or the phased pair of elements 2 and 3 (`feed`
    // 'phased', from 3 elements), and directors, each of one tube of
    // `diameter` (in `units`) where one tube is long enough, spaced and cut
    // in the usual proportions of a wavelength. Without `feed`, single-fed
    // from 30 MHz up (VHF and UHF) and for fewer than 3 elements, the
    // phased pair below. A single-fed beam's feed resistance is below 50
    // ohms, so that a hairpin can match it to a 50-ohm line.
    newDesign({ lowMHz, highMHz, elements = 5, diameter, units = 'in', feed } = {}) {
      const design = startingBeam(Number(lowMHz), Number(highMHz), Number(elements), diameter, units, feed);
      onDesign(design, (toml) => call('qyx_check', [], [toml], []));
      return design;
    },

    // nec2c's output of necDeck(design), read by the reader qyx-batch
    // --check-nec uses: per frequency nec2c's gain, F/B, worst rear ratio,
    // input impedance (zIn), what the line sees (zLine: through the
    // design's match, as the check's table has it) and the feed impedance
    // (zFeed: zIn, but null with a hairpin, which is in the deck and makes
    // zIn the line's), the two pattern cuts
    // (ePlane and hPlane, nec2c's gain in dBi at each of `angles`, degrees
    // off the front over one side of the boom; null where the deck asked
    // for no such directions), and the check's table of QYX beside NEC.
    // `band`: the sweep band the deck was written for (necDeck's).
    necFigures(necOutputText, design, band) {
      const toml = designToml(design);
      const result = call('qyx_nec_figures', [], [String(necOutputText), toml.text], edges(band));
      if (result.error) {
        if (result.error.line || result.error.element) throw new DesignError(placedIssue(result.error, toml.where));
        throw new Error(result.error.message);
      }
      return result;
    },

    DesignError,
  };
  return engine;
}

// ---- a starting beam ----

// Inches per wavelength at 1 MHz, as the model takes it.
const kInchesPerWavelength = 11802.85;
// The longest tube a phased design's file can hold, inches.
const kLongestTube = 999;

function rounded(value, digits = 4) {
  return Number(value.toPrecision(digits));
}

// The feed a new design of `count` elements for a band centred on
// `centreMHz` gets when none is asked for: single-fed from 30 MHz up, where
// a beam is fed by a hairpin or a gamma, and the phased pair below.
export function defaultFeed(centreMHz, count) {
  return count < 3 || centreMHz >= 30 ? 'single' : 'phased';
}

// The resonant length of a thin element against a half wave, by its
// wavelength-to-diameter ratio: 0.92 at 10, 0.955 at 100, 0.97 at 1000 and
// 0.98 at 10000, the usual curve, straight between on a log scale.
function resonantFactor(wavesPerDiameter) {
  const x = Math.min(4, Math.max(1, Math.log10(wavesPerDiameter)));
  const k = [0.92, 0.955, 0.97, 0.98];
  const i = Math.min(2, Math.floor(x - 1));
  return k[i] + (k[i + 1] - k[i]) * (x - 1 - i);
}

function startingBeam(low, high, count, diameter, units, feed) {
  const perInch = kPerInch[units];
  if (perInch === undefined) {
    throw new DesignError({ message: 'units must be one of "in", "mm", "cm", "m" or "ft"', field: 'units' });
  }
  if (!(Number.isFinite(low) && low > 0)) throw new DesignError({ message: 'low must be a number of MHz above 0', field: 'low' });
  if (!(Number.isFinite(high) && high > 0)) throw new DesignError({ message: 'high must be a number of MHz above 0', field: 'high' });
  if (!Number.isInteger(count) || count < 1 || count > 35) {
    throw new DesignError({ message: 'a design has 1 to 35 elements', field: 'element' });
  }
  const centre = (low + high) / 2;
  const wave = kInchesPerWavelength / centre; // inches
  const dia = diameter === undefined ? Math.max(0.25, wave * 0.0015) * perInch : Number(diameter);
  if (!(Number.isFinite(dia) && dia > 0)) {
    throw new DesignError({ message: `diameter must be a number of ${units} above 0`, field: 'diameter' });
  }
  const kind = feed ?? defaultFeed(centre, count);
  if (kind !== 'single' && kind !== 'phased') {
    throw new DesignError({ message: 'feed must be "single" or "phased"', field: 'feed' });
  }
  if (kind === 'phased' && count < 3) {
    throw new DesignError({ message: 'a phased pair needs at least 3 elements', field: 'feed' });
  }
  // Whole lengths in wavelengths: reflector, the phased pair, directors
  // a little shorter each; spacings in wavelengths.
  const phased = kind === 'phased';
  const lengths = [];
  const spacings = [];
  if (!phased) {
    // Reflector, driven element and directors, cut for tubes of a
    // wavelength over 324 diameters (a 2 m beam of 1/4 in tube) and scaled
    // to this tube's resonance. The reflector a tenth of a wavelength
    // behind brings the feed resistance to about 20 to 45 ohms for every
    // number of elements; the driven element is a little short, as a
    // hairpin wants it.
    const scale = resonantFactor(wave / (dia / perInch)) / resonantFactor(324);
    lengths.push(0.5 * scale, 0.47 * scale);
    spacings.push(0.1);
    for (let d = 3; d <= count; ++d) {
      lengths.push(Math.max(0.4, 0.44 - 0.005 * (d - 3)) * scale);
      spacings.push(d === 3 ? 0.1 : Math.min(0.35, 0.2 + 0.03 * (d - 4)));
    }
    lengths.length = count;
    spacings.length = count - 1;
  } else {
    lengths.push(0.5, 0.485, 0.47);
    spacings.push(0.15, 0.09);
    for (let d = 4; d <= count; ++d) {
      lengths.push(Math.max(0.42, 0.455 - 0.003 * (d - 4)));
      spacings.push(d === 4 ? 0.12 : Math.min(0.35, 0.18 + 0.02 * (d - 5)));
    }
  }
  const elements = lengths.map((whole, i) => {
    const half = (whole * wave) / 2; // inches, one side of the boom
    const pieces = Math.max(1, Math.ceil(half / kLongestTube));
    const tubes = [];
    for (let t = 0; t < pieces; ++t) {
      tubes.push({ diameter: rounded(dia), length: rounded((half / pieces) * perInch) });
    }
    const element = { tubes };
    if (i < lengths.length - 1) element.spacing = rounded(spacings[i] * wave * perInch);
    return element;
  });
  const mhz = (v) => rounded(v, 6);
  return {
    label: `${count}-element beam for ${mhz(low)} to ${mhz(high)} MHz`,
    units,
    band: { low: mhz(low), high: mhz(high) },
    feed: phased ? { kind: 'phased', zo: 50 } : { kind: 'single', element: count === 1 ? 1 : 2 },
    elements,
  };
}
