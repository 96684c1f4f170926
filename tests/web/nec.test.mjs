// nec2c in the page (web/engine/nec.js: Debian's nec2c compiled to
// WebAssembly, run in a Web Worker) against the native nec2c on the same
// decks: the bundled examples' stepped decks, as qyx-batch --nec writes them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engineSession, repoRoot } from './harness.mjs';
import { printedPatterns } from './nec-printed.mjs';

const nec2c = process.env.QYX_NEC2C || 'nec2c';
const batch = process.env.QYX_BATCH_BINARY;
const examplesDir = join(repoRoot, 'examples');
const examples = readdirSync(examplesDir).filter((f) => f.endsWith('.toml')).sort();

const session = engineSession(before, after, 'qyx-web-nec-');

// The lines of nec2c's output that tell how long it took.
const isTiming = (line) => /\bmsec\b/.test(line);

// The power lost in the network of a deck without losses: the difference
// of two equal powers, zero but for rounding, which differs between two C
// libraries' mathematics in the last bits.
const kNetworkLoss = /^\s*NETWORK LOSS\s*=\s*(\S+)\s+Watts\s*$/;
const kRoundingWatts = 1e-9;

function sameOutput(native, web, name) {
  const a = native.split('\n');
  const b = web.split('\n');
  assert.equal(b.length, a.length, `${name}: line count`);
  let timing = 0;
  for (let i = 0; i < a.length; ++i) {
    if (isTiming(a[i]) && isTiming(b[i])) {
      ++timing;
      continue;
    }
    const loss = kNetworkLoss.exec(a[i]);
    const webLoss = kNetworkLoss.exec(b[i]);
    if (loss && webLoss) {
      assert.ok(Math.abs(Number(loss[1])) < kRoundingWatts && Math.abs(Number(webLoss[1])) < kRoundingWatts,
        `${name} line ${i + 1}: ${a[i]} | ${b[i]}`);
      continue;
    }
    if (a[i] !== b[i]) assert.fail(`${name} line ${i + 1} differs:\n  native: ${a[i]}\n  web:    ${b[i]}`);
  }
  assert.ok(timing > 0, `${name}: no timing line found`);
}

test('every example\'s stepped deck: the WebAssembly nec2c prints native nec2c\'s numbers, line for line', async () => {
  for (const name of examples) {
    const run = await session.page.evaluate(async ({ bytes, name }) => {
      const { design } = engine.read(new Uint8Array(bytes), name);
      const deck = engine.necDeck(design);
      const seen = [];
      const { output } = await runNec(deck, { onProgress: (p) => seen.push(p) });
      return { deck, output, seen };
    }, { bytes: Array.from(readFileSync(join(examplesDir, name))), name });
    const deckFile = join(session.scratch, `${name}.nec`);
    const outFile = join(session.scratch, `${name}.out`);
    writeFileSync(deckFile, run.deck);
    const native = spawnSync(nec2c, ['-i', deckFile, '-o', outFile]);
    assert.equal(native.status, 0, `${name}: native nec2c failed`);
    sameOutput(readFileSync(outFile, 'latin1'), run.output, name);
    // A progress report per frequency, up to all 19 of the sweep.
    assert.deepEqual(run.seen.map((p) => p.done), Array.from({ length: 19 }, (_, i) => i + 1), name);
    assert.ok(run.seen.every((p) => p.total === 19), name);
    rmSync(outFile);
  }
});

test('the page reads nec2c\'s output as qyx-batch --check-nec does: the same table', async () => {
  assert.ok(batch, 'QYX_BATCH_BINARY names the native qyx-batch');
  for (const name of ['3el-20m.toml', '3el-20m-single.toml']) {
    const web = await session.page.evaluate(async ({ bytes, name }) => {
      const { design } = engine.read(new Uint8Array(bytes), name);
      const { output } = await runNec(engine.necDeck(design));
      const figures = engine.necFigures(output, design);
      return { table: figures.table, points: figures.points.length, sameDrive: figures.sameDrive };
    }, { bytes: Array.from(readFileSync(join(examplesDir, name))), name });
    const check = spawnSync(batch, ['--check-nec', name], { cwd: examplesDir });
    assert.equal(check.status, 0, check.stderr.toString());
    // qyx-batch heads the table with the design's name and the deck.
    const lines = check.stdout.toString('utf8').split('\n');
    const table = lines.slice(lines.findIndex((l) => l.trimStart().startsWith('Point'))).join('\n');
    assert.equal(web.table, table, name);
    assert.equal(web.points, 19);
    assert.equal(web.sameDrive, true);
  }
});

test('NEC\'s patterns in the page: the E- and H-plane cuts of native nec2c\'s output file; the line and the feed through a match', async () => {
  assert.ok(batch, 'QYX_BATCH_BINARY names the native qyx-batch');
  const dir = mkdtempSync(join(session.scratch, 'cuts-'));
  const single = join(examplesDir, '3el-20m-single.toml');
  for (const kind of ['balun', 'hairpin']) {
    assert.equal(spawnSync(batch, ['--match', kind, join(dir, `${kind}.toml`), single]).status, 0, kind);
  }
  // name, folder, the ratio of the line's impedance to nec2c's input impedance, and whether
  // that is the feed's (a hairpin is in the deck: nec2c's input is then the line's)
  const designs = [['6el-10m.toml', examplesDir, 1, true], ['3el-20m-single.toml', examplesDir, 1, true],
                   ['balun.toml', dir, 4, true], ['hairpin.toml', dir, 1, false]];
  // The deck's grid is 5 degrees; the boom lies along +X and the elements
  // along Y. The E plane is theta 90 from phi 0 (the front) to 180; the H
  // plane goes up from the front (phi 0, theta 90 to 0) and down behind
  // (phi 180, theta 0 to 90).
  const angles = Array.from({ length: 37 }, (_, k) => 5 * k);
  const eAt = (a) => `90 ${a}`;
  const hAt = (a) => (a <= 90 ? `${90 - a} 0` : `${a - 90} 180`);
  for (const [name, where, ratio, atFeed] of designs) {
    const deck = spawnSync(batch, ['--nec', '-', name], { cwd: where });
    assert.equal(deck.status, 0, deck.stderr.toString());
    const deckFile = join(dir, `${name}.nec`);
    const outFile = join(dir, `${name}.out`);
    writeFileSync(deckFile, deck.stdout);
    assert.equal(spawnSync(nec2c, ['-i', deckFile, '-o', outFile]).status, 0, `${name}: native nec2c failed`);
    const output = readFileSync(outFile, 'latin1');
    const figures = await session.page.evaluate(({ text, output, name }) => {
      const { design } = engine.read(text, name);
      return engine.necFigures(output, design).points;
    }, { text: readFileSync(join(where, name), 'utf8'), output, name });
    const printed = printedPatterns(output);
    assert.equal(figures.length, 19, name);
    assert.equal(printed.length, 19, name);
    figures.forEach((p, n) => {
      const at = `${name} point ${n + 1}`;
      assert.deepEqual(p.angles, angles, at);
      assert.deepEqual(p.ePlane, angles.map((a) => Math.fround(Number(printed[n].get(eAt(a))))), `${at} E plane`);
      assert.deepEqual(p.hPlane, angles.map((a) => Math.fround(Number(printed[n].get(hAt(a))))), `${at} H plane`);
      // The front and the back of both cuts are the forward and rear gains.
      assert.equal(p.ePlane[0], p.gainDbi, at);
      assert.equal(p.hPlane[36], p.rearDbi, at);
      // What the line sees: nec2c's input impedance, times a balun's ratio.
      assert.deepEqual(p.zLine, { r: Math.fround(p.zIn.r * ratio), x: Math.fround(p.zIn.x * ratio) }, at);
      assert.deepEqual(p.zFeed, atFeed ? p.zIn : null, at);
    });
  }
});

// A deck with a card nec2c does not know.
const kBadDeck = 'CM nothing\nCE\nXX 1 2 3\nEN\n';

test('nec2c\'s refusal of a bad deck rejects the run with its words; output that is not nec2c\'s is refused', async () => {
  const web = await session.page.evaluate(async (badDeck) => {
    const out = {};
    try {
      await runNec(badDeck);
      out.run = 'resolved';
    } catch (error) {
      out.run = error.message;
    }
    const { design } = engine.read('label = "x"\n[band]\nlow = 14\nhigh = 14.35\n[feed]\nkind = "phased"\nzo = 50\n' +
      '[[element]]\nspacing = 120\ntubes = [ { diameter = 1, length = 210 } ]\n' +
      '[[element]]\nspacing = 80\ntubes = [ { diameter = 1, length = 200 } ]\n' +
      '[[element]]\ntubes = [ { diameter = 1, length = 190 } ]\n', 'x.toml');
    try {
      engine.necFigures('this is not nec2c output\n', design);
      out.figures = 'read';
    } catch (error) {
      out.figures = error.message;
    }
    return out;
  }, kBadDeck);
  // What qyx-batch --check-nec says of the same deck's native run: its exit
  // status and the last line of its output file.
  writeFileSync(join(session.scratch, 'bad.nec'), kBadDeck);
  const native = spawnSync(nec2c, ['-i', join(session.scratch, 'bad.nec'), '-o', join(session.scratch, 'bad.out')]);
  assert.notEqual(native.status, 0);
  const last = readFileSync(join(session.scratch, 'bad.out'), 'latin1').split('\n').map((l) => l.trim()).filter((l) => l).pop();
  assert.equal(web.run, `nec2c failed (exit status ${native.status}): ${last}`);
  assert.match(web.figures, /nec2c output/);
});

test('Cancel: aborting a run ends its worker at once and rejects with an AbortError', async () => {
  const web = await session.page.evaluate(async (bytes) => {
    const { design } = engine.read(new Uint8Array(bytes), '35el-2m.toml');
    const deck = engine.necDeck(design);
    const control = new AbortController();
    let progressed = 0;
    const run = runNec(deck, {
      signal: control.signal,
      onProgress: () => {
        progressed += 1;
        control.abort();
      },
    });
    let outcome;
    try {
      await run;
      outcome = 'finished';
    } catch (error) {
      outcome = error.name;
    }
    // Already aborted: refused before any worker starts.
    let early;
    try {
      await runNec(deck, { signal: control.signal });
      early = 'finished';
    } catch (error) {
      early = error.name;
    }
    return { outcome, progressed, early };
  }, Array.from(readFileSync(join(examplesDir, '35el-2m.toml'))));
  assert.deepEqual(web, { outcome: 'AbortError', progressed: 1, early: 'AbortError' });
});
