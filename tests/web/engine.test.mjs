// The page's engine (web/engine/engine.js, the WebAssembly build of the
// readers, the analysis and the text outputs) in headless chromium, against
// the native qyx-batch on the same files: every figure the same float bits,
// every text the same bytes, every refusal and warning the same words.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engineSession, repoRoot } from './harness.mjs';
import { boomAcross } from './boom-size.mjs';

const batch = process.env.QYX_BATCH_BINARY;
const examplesDir = join(repoRoot, 'examples');
const examples = readdirSync(examplesDir).filter((f) => /\.(toml|yag)$/.test(f)).sort();

const session = engineSession(before, after, 'qyx-web-engine-');
before(() => assert.ok(batch, 'QYX_BATCH_BINARY names the native qyx-batch'));

// qyx-batch run in `cwd` on files named as the page names them.
function qyxBatch(args, cwd = examplesDir) {
  const run = spawnSync(batch, args, { cwd, maxBuffer: 64 << 20 });
  return { stdout: run.stdout, stderr: run.stderr.toString('utf8'), status: run.status };
}

// The messages qyx-batch wrote to standard error for `name`, its prefix off.
function messagesOf(stderr, name) {
  const prefix = `qyx-batch: ${name}: `;
  return stderr
    .split('\n')
    .filter((line) => line.startsWith(prefix))
    .map((line) => line.slice(prefix.length));
}

function warningsOf(stderr, name) {
  return messagesOf(stderr, name)
    .filter((m) => m.startsWith('warning: '))
    .map((m) => m.slice('warning: '.length));
}

function bitsOf(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
}

// Runs `body` in the page with the engine as `engine`.
function inPage(body, arg) {
  return session.page.evaluate(body, arg);
}

function bytesOf(file) {
  return Array.from(readFileSync(join(examplesDir, file)));
}

const utf8 = (text) => Buffer.from(text, 'utf8');

test('every example: the 19 points\' gains, F/B, F/R and feed impedances have qyx-batch --json\'s bits', async () => {
  for (const name of examples) {
    const web = await inPage(({ bytes, name }) => {
      const { design } = engine.read(new Uint8Array(bytes), name);
      return engine.analyse(design, { z0: 50 }).points.map((p) => ({ failed: p.failed, bits: p.bits, z: p.zFeed, line: p.zLine }));
    }, { bytes: bytesOf(name), name });
    const json = JSON.parse(qyxBatch(['--json', name]).stdout.toString('utf8'));
    const points = json.designs[0].points;
    assert.equal(web.length, 19, name);
    assert.equal(points.length, 19, name);
    points.forEach((p, n) => {
      const at = `${name} point ${n + 1}`;
      assert.equal(web[n].failed, p.failed, at);
      assert.equal(web[n].bits.gain, bitsOf(p.gain_dbi), `${at} gain`);
      assert.equal(web[n].bits.fb, bitsOf(p.fb_db), `${at} F/B`);
      if (p.fr_db === null) assert.equal(web[n].bits.fr, undefined, `${at} F/R`);
      else assert.equal(web[n].bits.fr, bitsOf(p.fr_db), `${at} F/R`);
      if (p.feed_r_ohm === null) {
        assert.equal(web[n].z, null, `${at} feed`);
      } else {
        assert.equal(web[n].bits.zr, bitsOf(p.feed_r_ohm), `${at} feed R`);
        assert.equal(web[n].bits.zx, bitsOf(p.feed_x_ohm), `${at} feed X`);
      }
      // No example has a match (qyx-batch gives the line only through
      // one): the line sees the feed.
      assert.equal(p.line_r_ohm, undefined, `${at} line`);
      if (p.feed_r_ohm === null) {
        assert.equal(web[n].line, null, `${at} line`);
      } else {
        assert.equal(web[n].bits.lr, bitsOf(p.feed_r_ohm), `${at} line R`);
        assert.equal(web[n].bits.lx, bitsOf(p.feed_x_ohm), `${at} line X`);
      }
    });
  }
});

test('every example: TOML, NEC-2 deck, Touchstone, CSV, table and fixed-column bytes are qyx-batch\'s', async () => {
  for (const name of examples) {
    const web = await inPage(({ bytes, name }) => {
      const { design, warnings } = engine.read(new Uint8Array(bytes), name);
      const out = {
        warnings: warnings.map((w) => w.message),
        toml: engine.toToml(design),
        deck: engine.necDeck(design),
        s1p: engine.touchstone(design, 50),
        s1p25: engine.touchstone(design, 25),
        csv: engine.csv(design, 50),
        csv25: engine.csv(design, 25),
        table: engine.analyse(design, { z0: 50 }).table,
        table25: engine.table(design, 25),
        phased: design.feed.kind === 'phased',
      };
      if (out.phased) out.yag = engine.toYag(design);
      return out;
    }, { bytes: bytesOf(name), name });

    const dir = mkdtempSync(join(session.scratch, 'convert-'));
    const converted = qyxBatch(['--convert', join(dir, 'out.toml'), name]);
    assert.equal(converted.status, 0, converted.stderr);
    assert.deepEqual(utf8(web.toml), readFileSync(join(dir, 'out.toml')), `${name} TOML`);
    if (web.phased) {
      assert.equal(qyxBatch(['--convert', join(dir, 'out.yag'), name]).status, 0);
      assert.deepEqual(utf8(web.yag), readFileSync(join(dir, 'out.yag')), `${name} fixed-column`);
    }
    assert.deepEqual(utf8(web.deck), qyxBatch(['--nec', '-', name]).stdout, `${name} deck`);
    assert.deepEqual(utf8(web.s1p), qyxBatch(['--s1p', '-', name]).stdout, `${name} s1p`);
    assert.deepEqual(utf8(web.s1p25), qyxBatch(['--s1p', '-', '--z0', '25', name]).stdout, `${name} s1p z0 25`);
    assert.deepEqual(utf8(web.csv), qyxBatch(['--csv', name]).stdout, `${name} CSV`);
    assert.deepEqual(utf8(web.csv25), qyxBatch(['--csv', '--z0', '25', name]).stdout, `${name} CSV z0 25`);
    const table = qyxBatch(['--table', name]);
    assert.deepEqual(utf8(web.table), table.stdout, `${name} table`);
    assert.deepEqual(utf8(web.table25), qyxBatch(['--table', '--z0', '25', name]).stdout, `${name} table z0 25`);
    assert.deepEqual(web.warnings, warningsOf(table.stderr, name), `${name} warnings`);
  }
});

test('the units switch keeps every float: there and back, and the figures, are the same', async () => {
  const result = await inPage((names) => {
    const out = [];
    for (const { name, bytes } of names) {
      const { design } = engine.read(new Uint8Array(bytes), name);
      // TOML is written in the design's unit, each number the shortest that
      // stores the same float: the same text is the same floats.
      const toml = engine.toToml(design);
      const inches = engine.toToml(engine.withUnits(design, 'in'));
      const gains = engine.analyse(design).points.map((p) => p.bits.gain).join();
      for (const units of ['mm', 'cm', 'm', 'ft', 'in']) {
        const other = engine.withUnits(design, units);
        const back = engine.withUnits(other, design.units);
        out.push({
          name,
          units,
          same: engine.toToml(engine.withUnits(other, 'in')) === inches && engine.toToml(back) === toml,
          sameBack: JSON.stringify(back.elements) === JSON.stringify(engine.withUnits(back, design.units).elements),
          gains: engine.analyse(other).points.map((p) => p.bits.gain).join() === gains,
          first: other.elements[0].tubes[0],
          spacing: other.elements[0].spacing,
        });
      }
    }
    return out;
  }, examples.filter((n) => n.endsWith('.toml')).map((name) => ({ name, bytes: bytesOf(name) })));
  for (const r of result) {
    assert.ok(r.same, `${r.name} in ${r.units}: not the same floats`);
    assert.ok(r.sameBack, `${r.name} in ${r.units}: a second round trip changed the numbers`);
    assert.ok(r.gains, `${r.name} in ${r.units}: other gains`);
  }
  // 5el-20m's first tube is 1.25 in across and 48 in long, 120 in to the
  // next element: by hand 31.75 mm, 1219.2 mm, 3048 mm; 0.3175 and 12.192
  // and 30.48 cm; 0.03175, 1.2192 and 3.048 m; 1.25/12 ft is 0.104166..., 4
  // and 10 ft.
  const five = Object.fromEntries(result.filter((r) => r.name === '5el-20m.toml').map((r) => [r.units, r]));
  assert.deepEqual([five.mm.first, five.mm.spacing], [{ diameter: 31.75, length: 1219.2 }, 3048]);
  assert.deepEqual([five.cm.first, five.cm.spacing], [{ diameter: 3.175, length: 121.92 }, 304.8]);
  assert.deepEqual([five.m.first, five.m.spacing], [{ diameter: 0.03175, length: 1.2192 }, 3.048]);
  assert.deepEqual([five.ft.first.length, five.ft.spacing], [4, 10]);
  assert.ok(Math.abs(five.ft.first.diameter - 1.25 / 12) < 1e-7);
});

// Bad files: what qyx-batch says of each, said again by the page's reader.
const kBadFiles = [
  {
    name: 'bad-tube.toml',
    text: 'label = "x"\n[band]\nlow = 14\nhigh = 14.35\n[feed]\nkind = "phased"\nzo = 50\n' +
      '[[element]]\nspacing = 120\ntubes = [ { diameter = 1, length = 200 } ]\n' +
      '[[element]]\nspacing = 80\ntubes = [ { diameter = 1, length = 100 },\n' +
      '          { diameter = 0.875, length = 90 }, { diameter = -0.5, length = 10 } ]\n' +
      '[[element]]\ntubes = [ { diameter = 1, length = 190 } ]\n',
    place: { element: 2, tube: 3, field: 'diameter', line: 14 },
  },
  {
    name: 'metric.toml',
    text: 'units = "mm"\n[band]\nlow = 144\nhigh = 146\n[feed]\nkind = "phased"\nzo = 50\n' +
      '[[element]]\nposition = 0\ntubes = [ { diameter = 6, length = 500 } ]\n' +
      '[[element]]\nposition = 400\ntubes = [ { diameter = 6, length = 480 } ]\n' +
      '[[element]]\nposition = 60000\ntubes = [ { diameter = 6, length = 470 } ]\n',
    place: { element: 3, field: 'position', line: 15 },
  },
  {
    name: 'unknown.toml',
    text: 'label = "x"\n[feed]\nkind = "phased"\nzo = 50\n[band]\nlo = 14\nhigh = 14.35\n',
    place: { line: 6, column: 1 },
  },
  { name: 'broken.toml', text: 'label = "x\n[band\n', place: { line: 1 } },
  {
    name: 'bad.yag',
    text: ' 3 element test\r\n Numel =  3\r\n FreqLow =  14.000\r\n FreqHigh =  14.350\r\n' +
      ' Transmission Zo =  50.0\r\n Element( 1) MaxSeg( 1) = 1\r\n  1.250\r\n 200.000\r\n' +
      ' ElSpace( 1) = 120.000\r\n Element( 2) MaxSeg( 2) = 2\r\n  1.250\r\n 100.000\r\n   .000\r\n',
    place: { element: 2, tube: 2, field: 'diameter', line: 13 },
  },
];

test('refusals: the same words as qyx-batch, placed at the element, tube and field', async () => {
  const dir = mkdtempSync(join(session.scratch, 'bad-'));
  for (const bad of kBadFiles) {
    writeFileSync(join(dir, bad.name), bad.text);
    const native = qyxBatch([bad.name], dir);
    assert.equal(native.status, 1, `${bad.name}: ${native.stderr}`);
    const said = native.stderr.split('\n').filter((l) => l.startsWith('qyx-batch: ')).pop().slice('qyx-batch: '.length);
    const web = await inPage(({ text, name }) => {
      try {
        engine.read(text, name);
        return { read: true };
      } catch (error) {
        return { name: error.name, message: error.message, element: error.element, tube: error.tube,
          field: error.field, line: error.line, column: error.column };
      }
    }, { text: bad.text, name: bad.name });
    assert.equal(web.name, 'DesignError', bad.name);
    assert.equal(web.message, said, bad.name);
    for (const [key, value] of Object.entries(bad.place)) assert.equal(web[key], value, `${bad.name} ${key}`);
  }
});

test('warnings: the same words as qyx-batch, at the element they name', async () => {
  const dir = mkdtempSync(join(session.scratch, 'warn-'));
  const name = 'odd.toml';
  // Element 3 a tenth of its length (a digit dropped), element 4 behind
  // element 3.
  const text = 'label = "odd"\n[band]\nlow = 14\nhigh = 14.35\n[feed]\nkind = "phased"\nzo = 50\n' +
    '[[element]]\nspacing = 120\ntubes = [ { diameter = 1, length = 210 } ]\n' +
    '[[element]]\nspacing = 80\ntubes = [ { diameter = 1, length = 200 } ]\n' +
    '[[element]]\nspacing = -20\ntubes = [ { diameter = 1, length = 19 } ]\n' +
    '[[element]]\ntubes = [ { diameter = 1, length = 185 } ]\n';
  writeFileSync(join(dir, name), text);
  const native = warningsOf(qyxBatch(['--table', name], dir).stderr, name);
  assert.ok(native.length >= 2, native.join('\n'));
  const web = await inPage(({ text, name }) => {
    const { design, warnings } = engine.read(text, name);
    return { read: warnings, analysed: engine.analyse(design).warnings, checked: engine.check(design) };
  }, { text, name });
  for (const list of [web.read, web.analysed, web.checked]) {
    assert.deepEqual(list.map((w) => w.message), native);
  }
  const byElement = web.read.map((w) => w.element);
  assert.ok(byElement.includes(3) && byElement.includes(4), JSON.stringify(web.read));
});

test('an edited value the reader refuses: the message a file with it gets, at the field', async () => {
  const dir = mkdtempSync(join(session.scratch, 'edit-'));
  const source = readFileSync(join(examplesDir, '5el-20m.toml'), 'utf8');
  // The same value in a file: tube 2 of element 4 is -5 inches long.
  const bad = source.replace(/(\[\[element\]\]  # 4\nspacing = 140\ntubes = \[\n  \{ diameter = 1.25, length = 48 \},\n  \{ diameter = 1.125, length = )48/, '$1-5');
  assert.notEqual(bad, source);
  writeFileSync(join(dir, 'bad.toml'), bad);
  const said = qyxBatch(['bad.toml'], dir).stderr;
  const fileMessage = said.slice(said.indexOf('column ')).replace(/^column \d+: /, '').trim();
  const web = await inPage((text) => {
    const { design } = engine.read(text, '5el-20m.toml');
    const before = JSON.stringify(design);
    const edited = JSON.parse(before);
    edited.elements[3].tubes[1].length = -5;
    const caught = (f) => {
      try {
        f();
        return null;
      } catch (error) {
        return { name: error.name, message: error.message, element: error.element, tube: error.tube, field: error.field };
      }
    };
    const zoDesign = JSON.parse(before);
    zoDesign.feed.zo = 'fifty';
    return {
      analyse: caught(() => engine.analyse(edited)),
      toToml: caught(() => engine.toToml(edited)),
      zo: caught(() => engine.analyse(zoDesign)),
      unchanged: JSON.stringify(design) === before,
    };
  }, source);
  for (const e of [web.analyse, web.toToml]) {
    assert.deepEqual(e, { name: 'DesignError', message: fileMessage, element: 4, tube: 2, field: 'length' });
  }
  assert.equal(web.zo.field, 'zo');
  assert.match(web.zo.message, /^zo must be a number of ohms/);
  assert.ok(web.unchanged);
});

test('a single-fed design cannot be written fixed-column: qyx-batch\'s reason', async () => {
  const name = '3el-20m-single.toml';
  const dir = mkdtempSync(join(session.scratch, 'single-'));
  const native = qyxBatch(['--convert', join(dir, 'x.yag'), name]);
  assert.equal(native.status, 1);
  const why = native.stderr.split(': cannot be converted to ')[1].split(': ').slice(1).join(': ').trim();
  const web = await inPage(({ bytes, name }) => {
    const { design } = engine.read(new Uint8Array(bytes), name);
    try {
      engine.toYag(design);
      return null;
    } catch (error) {
      return { name: error.name, message: error.message };
    }
  }, { bytes: bytesOf(name), name });
  assert.deepEqual(web, { name: 'DesignError', message: why });
});

test('a new design from the short form is a beam the engine analyses', async () => {
  const web = await inPage(() => {
    const out = [];
    for (const form of [
      { lowMHz: 14, highMHz: 14.35, elements: 5, diameter: 25, units: 'mm' },
      { lowMHz: 144, highMHz: 146, elements: 12, diameter: 0.375, units: 'in' },
      { lowMHz: 1.8, highMHz: 2, elements: 3, units: 'm' },
      { lowMHz: 50, highMHz: 51, elements: 2, units: 'cm' },
    ]) {
      const design = engine.newDesign(form);
      const a = engine.analyse(design);
      const mid = a.points[9];
      out.push({ form, count: design.elements.length, feed: design.feed.kind, failed: a.points.some((p) => p.failed),
        gain: mid.gainDbi, fb: mid.fbDb, toml: engine.toToml(design).length > 0 });
    }
    let refused = null;
    try {
      engine.newDesign({ lowMHz: 14, highMHz: 14.35, elements: 40 });
    } catch (error) {
      refused = { name: error.name, field: error.field };
    }
    return { out, refused };
  });
  for (const d of web.out) {
    assert.equal(d.count, d.form.elements);
    assert.equal(d.failed, false);
    // A Yagi of 2 to 12 elements: more gain than a dipole (2.15 dBi) and a
    // front stronger than its back.
    assert.ok(d.gain > 3 && d.gain < 20, `${JSON.stringify(d.form)}: gain ${d.gain}`);
    assert.ok(d.fb > 3, `${JSON.stringify(d.form)}: F/B ${d.fb}`);
    assert.ok(d.toml);
  }
  assert.deepEqual(web.refused, { name: 'DesignError', field: 'element' });
});

// A single-fed new design is close to matchable for any number of elements and band: its feed
// resistance at the band centre is below a 50-ohm line's, so a hairpin onto 50 ohms can be sized
// for it, and the line then sees an SWR of 1 at the centre (the sizing's goal).
test('a single-fed new design has a feed a hairpin matches to 50 ohms', async () => {
  const web = await inPage(() => {
    const out = [];
    for (const [lowMHz, highMHz] of [[14, 14.35], [50, 52], [144, 146], [430, 440]]) {
      for (const elements of [2, 3, 4, 5, 6, 8, 12, 20, 35]) {
        const design = engine.newDesign({ lowMHz, highMHz, elements, units: 'mm', feed: 'single' });
        const r = engine.analyse(design).points[9].zFeed.r;
        let swr = null;
        let refused = null;
        try {
          swr = engine.analyse(engine.sizeMatch(design, { kind: 'hairpin', z0: 50 }).design).points[9].swr;
        } catch (error) {
          refused = error.message;
        }
        out.push({ lowMHz, elements, feed: design.feed, r, swr, refused });
      }
    }
    return out;
  });
  for (const d of web) {
    const what = `${d.elements} elements at ${d.lowMHz} MHz`;
    assert.deepEqual(d.feed, { kind: 'single', element: 2 }, what);
    assert.ok(d.r > 10 && d.r < 50, `${what}: feed R ${d.r}`);
    assert.equal(d.refused, null, what);
    assert.ok(d.swr >= 1 && d.swr < 1.05, `${what}: SWR after the hairpin ${d.swr}`);
  }
});

test('a file named like a folder of the module\'s own system, or with a path, reads as any other', async () => {
  const web = await inPage((bytes) => {
    const out = [];
    for (const name of ['tmp', 'dev', '../../etc/passwd', 'C:\\beams\\5el.toml', '']) {
      const { design } = engine.read(new Uint8Array(bytes), name);
      out.push({ fileName: design.fileName, elements: design.elements.length, yag: engine.toYag(design).length > 0 });
    }
    return out;
  }, bytesOf('5el-20m.toml'));
  assert.deepEqual(web.map((w) => w.fileName), ['tmp', 'dev', 'passwd', '5el.toml', 'design']);
  assert.ok(web.every((w) => w.elements === 5 && w.yag));
});

test('a design that says how its elements sit on the boom keeps it: TOML and table as qyx-batch writes them', async () => {
  const dir = mkdtempSync(join(session.scratch, 'boom-'));
  const name = 'boomed.toml';
  const source = readFileSync(join(examplesDir, '20el-70cm-single.toml'), 'utf8')
    .replace('[band]', '[boom]\nmounting = "insulated"\ndiameter = 25\n\n[band]');
  writeFileSync(join(dir, name), source);
  const web = await inPage(({ text, name }) => {
    const { design } = engine.read(text, name);
    const bad = structuredClone(design);
    bad.boom.diameter = -1;
    let refused = null;
    try {
      engine.analyse(bad);
    } catch (error) {
      refused = { field: error.field, message: error.message };
    }
    return { boom: design.boom, toml: engine.toToml(design), table: engine.table(design, 50), refused };
  }, { text: source, name });
  assert.deepEqual(web.boom, { mounting: 'insulated', diameter: 25 });
  assert.equal(qyxBatch(['--convert', join(dir, 'out.toml'), name], dir).status, 0);
  assert.deepEqual(utf8(web.toml), readFileSync(join(dir, 'out.toml')));
  assert.deepEqual(utf8(web.table), qyxBatch(['--table', name], dir).stdout);
  assert.deepEqual(web.refused, { field: 'boom.diameter', message: 'diameter must be a number of millimetres above 0' });
});

test('a design with a match on its feed: TOML, deck, Touchstone and table as qyx-batch writes them', async () => {
  const dir = mkdtempSync(join(session.scratch, 'match-'));
  const base = readFileSync(join(examplesDir, '3el-20m-single.toml'), 'utf8');
  const cases = [
    { name: 'balun.toml', table: '[match]\nkind = "balun"\nz0 = 50\nratio = 4\n\n' },
    { name: 'hairpin.toml', table: '[match]\nkind = "hairpin"\nz0 = 50\nwire = 0.25\nspacing = 2\nlength = 10\n\n' },
  ];
  for (const c of cases) {
    const text = base.replace('[band]', `${c.table}[band]`);
    writeFileSync(join(dir, c.name), text);
    const web = await inPage(({ text, name }) => {
      const { design } = engine.read(text, name);
      return {
        match: design.match,
        toml: engine.toToml(design),
        deck: engine.necDeck(design),
        s1p: engine.touchstone(design, 50),
        table: engine.table(design, 50),
      };
    }, { text, name: c.name });
    assert.equal(web.match.kind, c.name.replace('.toml', ''));
    assert.equal(qyxBatch(['--convert', join(dir, `out-${c.name}`), c.name], dir).status, 0);
    assert.deepEqual(utf8(web.toml), readFileSync(join(dir, `out-${c.name}`)), `${c.name} TOML`);
    assert.deepEqual(utf8(web.deck), qyxBatch(['--nec', '-', c.name], dir).stdout, `${c.name} deck`);
    assert.deepEqual(utf8(web.s1p), qyxBatch(['--s1p', '-', c.name], dir).stdout, `${c.name} s1p`);
    assert.deepEqual(utf8(web.table), qyxBatch(['--table', c.name], dir).stdout, `${c.name} table`);
  }
});

test('a design matched by qyx-batch --match: what the line sees has qyx-batch --json\'s bits at every point', async () => {
  const dir = mkdtempSync(join(session.scratch, 'matched-'));
  for (const kind of ['hairpin', 'balun']) {
    const name = `${kind}.toml`;
    const made = qyxBatch(['--match', kind, join(dir, name), join(examplesDir, '3el-20m-single.toml')], dir);
    assert.equal(made.status, 0, made.stderr);
    const text = readFileSync(join(dir, name), 'utf8');
    const web = await inPage(({ text, name }) => {
      const { design } = engine.read(text, name);
      return { match: design.match, points: engine.analyse(design, { z0: 50 }).points.map((p) => p.bits) };
    }, { text, name });
    assert.equal(web.match.kind, kind);
    const points = JSON.parse(qyxBatch(['--json', name], dir).stdout.toString('utf8')).designs[0].points;
    let moved = 0;
    points.forEach((p, n) => {
      const at = `${kind} point ${n + 1}`;
      assert.equal(web.points[n].zr, bitsOf(p.feed_r_ohm), `${at} feed R`);
      assert.equal(web.points[n].lr, bitsOf(p.line_r_ohm), `${at} line R`);
      assert.equal(web.points[n].lx, bitsOf(p.line_x_ohm), `${at} line X`);
      if (p.line_r_ohm !== p.feed_r_ohm || p.line_x_ohm !== p.feed_x_ohm) moved += 1;
    });
    // The match stands between the feed and the line at every point.
    assert.equal(moved, 19, kind);
  }
});

test('the boom\'s length is given in the design\'s own units', async () => {
  // Three elements 2000 mm and 2500 mm apart: a boom of 4500 mm; in feet, 10 ft and 12 ft: 22 ft.
  const web = await inPage(() => {
    const beam = (units, spacings, length, diameter) => ({
      label: 'boom', units, band: { low: 14, high: 14.35 }, feed: { kind: 'phased', zo: 50 },
      elements: [{ spacing: spacings[0], tubes: [{ diameter, length }] },
                 { spacing: spacings[1], tubes: [{ diameter, length: length * 0.97 }] },
                 { tubes: [{ diameter, length: length * 0.94 }] }],
    });
    return [engine.analyse(beam('mm', [2000, 2500], 5200, 25), { levels: false }).boomLength,
            engine.analyse(beam('ft', [10, 12], 17, 0.08), { levels: false }).boomLength];
  });
  assert.ok(Math.abs(web[0] - 4500) < 0.01, `${web[0]} mm`);
  assert.ok(Math.abs(web[1] - 22) < 1e-5, `${web[1]} ft`);
});

test('every example with a [boom]: the cut sheet and its CSV are qyx-batch --cut-sheet\'s bytes', async () => {
  const dir = mkdtempSync(join(session.scratch, 'cut-'));
  for (const name of examples) {
    // Without a boom, each file as it is.
    const plain = await inPage(({ bytes, name }) => {
      const { design } = engine.read(new Uint8Array(bytes), name);
      return { text: engine.cutSheet(design), csv: engine.cutSheetCsv(design), band: design.band, units: design.units };
    }, { bytes: bytesOf(name), name });
    assert.deepEqual(utf8(plain.text), qyxBatch(['--cut-sheet', name]).stdout, `${name} cut sheet`);
    assert.deepEqual(utf8(plain.csv), qyxBatch(['--cut-sheet', '--csv', name]).stdout, `${name} cut sheet CSV`);
    const diameter = boomAcross(plain.band, plain.units, 0.02);
    for (const mounting of ['insulated', 'bonded', 'none']) {
      const boomed = `${name.replace(/\.\w+$/, '')}-${mounting}.toml`;
      let source;
      if (name.endsWith('.toml')) {
        // The file itself with the table added (or its own table's mounting
        // and diameter set), read by both.
        const text = readFileSync(join(examplesDir, name), 'utf8');
        source = /^\[boom\]$/m.test(text)
          ? text.replace(/^mounting = .*$/m, `mounting = "${mounting}"`).replace(/^diameter = .*$/m, `diameter = ${diameter}`)
          : text.replace('[band]', `[boom]\nmounting = "${mounting}"\ndiameter = ${diameter}\n\n[band]`);
      } else {
        // A fixed-column file holds no boom: the boom is set in the page and
        // the design saved as TOML, which qyx-batch then reads.
        source = await inPage(({ bytes, name, boom }) => {
          const { design } = engine.read(new Uint8Array(bytes), name);
          design.boom = boom;
          return engine.toToml(design);
        }, { bytes: bytesOf(name), name, boom: { mounting, diameter } });
      }
      writeFileSync(join(dir, boomed), source);
      const web = await inPage(({ text, boomed }) => {
        const { design } = engine.read(text, boomed);
        return { text: engine.cutSheet(design), csv: engine.cutSheetCsv(design) };
      }, { text: source, boomed });
      const at = `${name} ${mounting}`;
      const native = qyxBatch(['--cut-sheet', boomed], dir);
      assert.equal(native.status, 0, `${at}: ${native.stderr}`);
      assert.deepEqual(utf8(web.text), native.stdout, `${at} cut sheet`);
      assert.deepEqual(utf8(web.csv), qyxBatch(['--cut-sheet', '--csv', boomed], dir).stdout, `${at} CSV`);
      const times = { insulated: 'once', bonded: 'twice' }[mounting];
      if (times) assert.match(web.text, new RegExp(`boom correction [0-9.]+ \\w+ ${times} per element`), at);
    }
  }
});

test('a boom too thick for the published correction: qyx-batch\'s refusal, at the boom\'s diameter', async () => {
  const dir = mkdtempSync(join(session.scratch, 'thick-'));
  const name = 'thick.toml';
  // 12el-2m: 144 to 146 MHz, inches. A boom 0.1 wavelength across, nearly
  // twice what the correction holds for.
  const diameter = boomAcross({ low: 144, high: 146 }, 'in', 0.1);
  const source = readFileSync(join(examplesDir, '12el-2m.toml'), 'utf8')
    .replace('[band]', `[boom]\nmounting = "bonded"\ndiameter = ${diameter}\n\n[band]`);
  writeFileSync(join(dir, name), source);
  const web = await inPage(({ text, name }) => {
    const { design } = engine.read(text, name);
    const refusal = (f) => {
      try {
        f();
        return null;
      } catch (error) {
        return { name: error.name, field: error.field, message: error.message };
      }
    };
    return { text: refusal(() => engine.cutSheet(design)), csv: refusal(() => engine.cutSheetCsv(design)),
             band: design.band, analysed: engine.analyse(design, { levels: false }).points.length };
  }, { text: source, name });
  assert.deepEqual(web.band, { low: 144, high: 146 });
  const native = qyxBatch(['--cut-sheet', name], dir);
  assert.notEqual(native.status, 0);
  assert.equal(native.stdout.length, 0);
  assert.deepEqual(messagesOf(native.stderr, name), [`no cut sheet: ${web.text.message}`]);
  assert.deepEqual(web.csv, web.text);
  assert.deepEqual([web.text.name, web.text.field], ['DesignError', 'boom.diameter']);
  assert.match(web.text.message, /measure the correction/);
  // Only the cut sheet is refused: the free-space analysis stands.
  assert.equal(web.analysed, 19);
});

test('a boom too short for its elements, or a feed gap wider than the fed element\'s tubes: qyx-batch\'s refusal, at that key', async () => {
  const dir = mkdtempSync(join(session.scratch, 'short-'));
  const trial = readFileSync(join(examplesDir, '7el-70cm-bonded.toml'), 'utf8');
  const cases = [
    // The elements span 760 mm: a 700 mm boom cannot hold them.
    { name: 'short.toml', source: trial.replace('rear_overhang = 30\nfront_overhang = 30', 'length = 700'),
      field: 'boom.length', said: /^the boom's length of 700\.0 mm is less than its elements' span of 760\.0 mm/ },
    // The driven element is 165.3 mm a side: a 400 mm gap leaves no half.
    { name: 'wide.toml', source: trial.replace('gap = 10 ', 'gap = 400 '), field: 'feed.gap',
      said: /^the feed gap of 400\.0 mm is not narrower than element 2's innermost tube/ },
  ];
  for (const c of cases) {
    writeFileSync(join(dir, c.name), c.source);
    const web = await inPage(({ text, name }) => {
      const { design } = engine.read(text, name);
      try {
        engine.cutSheet(design);
        return null;
      } catch (error) {
        return { name: error.name, field: error.field, message: error.message };
      }
    }, { text: c.source, name: c.name });
    const native = qyxBatch(['--cut-sheet', c.name], dir);
    assert.equal(native.status, 1, c.name);
    assert.deepEqual(messagesOf(native.stderr, c.name), [`no cut sheet: ${web.message}`]);
    assert.deepEqual([web.name, web.field], ['DesignError', c.field]);
    assert.match(web.message, c.said);
  }
});

test('a design that names the calibrated model: read, TOML, table and figures as qyx-batch gives them', async () => {
  const dir = mkdtempSync(join(session.scratch, 'model-'));
  const base = readFileSync(join(examplesDir, '12el-2m.toml'), 'utf8');
  const text = `${base}\n[analysis]\nmodel = "calibrated"\n`;
  writeFileSync(join(dir, 'calibrated.toml'), text);
  const web = await inPage(({ text }) => {
    const { design } = engine.read(text, 'calibrated.toml');
    const analysed = engine.analyse(design, { z0: 50 });
    const plain = { ...design };
    delete plain.analysis;
    return {
      analysis: design.analysis,
      toml: engine.toToml(design),
      table: engine.table(design, 50),
      model: analysed.model,
      gains: analysed.points.map((p) => p.bits.gain),
      plainModel: engine.analyse(plain, { z0: 50 }).model,
    };
  }, { text });
  assert.deepEqual(web.analysis, { model: 'calibrated' });
  assert.equal(web.model, 'calibrated');
  assert.equal(web.plainModel, 'specified');
  assert.equal(qyxBatch(['--convert', join(dir, 'out.toml'), 'calibrated.toml'], dir).status, 0);
  assert.deepEqual(utf8(web.toml), readFileSync(join(dir, 'out.toml')));
  const table = qyxBatch(['--table', 'calibrated.toml'], dir).stdout;
  assert.deepEqual(utf8(web.table), table);
  assert.match(table.toString('utf8'), /figures calibrated to NEC-2/);
  const doc = JSON.parse(qyxBatch(['--json', 'calibrated.toml'], dir).stdout.toString('utf8'));
  assert.deepEqual(web.gains, doc.designs[0].points.map((p) => bitsOf(p.gain_dbi)));
});
