// nec2c in the page (web/engine/nec.js: Debian's nec2c compiled to
// WebAssembly, run in a Web Worker) against the native nec2c on the same
// decks: the bundled examples' stepped decks, as qyx-batch --nec writes them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engineSession, repoRoot } from './harness.mjs';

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
