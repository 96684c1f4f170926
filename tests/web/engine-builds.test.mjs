// The page's two engines, the SIMD build (whose core takes four lanes at a
// time) and the scalar build for browsers without WebAssembly's SIMD: which
// one the page loads, and that both give qyx-batch --json's float bits on
// every example and on some 2,500 sample designs (the plausible beams of
// bench/tools/plausible_beams.h and the varied designs of the sweep tests,
// written by qyx-sample-designs), in headless chromium and in node alike.
// Beyond qyx-batch's figures the two builds' whole analyses, both patterns
// at every point included, are compared with each other; and the same on the
// examples and the first few hundred sample designs in the calibrated model.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { engineOn, repoRoot, start } from './harness.mjs';

const batch = process.env.QYX_BATCH_BINARY;
const sampler = process.env.QYX_SAMPLE_DESIGNS_BINARY;
const kPlausible = 2000;
const kVaried = 500;
// The designs analysed in the calibrated model too (the examples first).
const kCalibrated = 300;

let scratch;
let started;
let page;
// [{ name, text }] of every design, and qyx-batch's points of each by name,
// in the specified model and (for the first kCalibrated) in the calibrated.
let designs;
let native;
let nativeCalibrated;

before(async () => {
  assert.ok(batch, 'QYX_BATCH_BINARY names the native qyx-batch');
  assert.ok(sampler, 'QYX_SAMPLE_DESIGNS_BINARY names qyx-sample-designs');
  scratch = mkdtempSync(join(tmpdir(), 'qyx-web-builds-'));
  const made = spawnSync(sampler, [scratch, String(kPlausible), String(kVaried)]);
  assert.equal(made.status, 0, made.stderr.toString());
  const examplesDir = join(repoRoot, 'examples');
  designs = [
    ...readdirSync(examplesDir)
      .filter((f) => /\.(toml|yag)$/.test(f))
      .sort()
      .map((name) => ({ name, dir: examplesDir })),
    ...readdirSync(scratch)
      .sort()
      .map((name) => ({ name, dir: scratch })),
  ].map(({ name, dir }) => ({ name, dir, text: readFileSync(join(dir, name), 'latin1') }));
  const nativeOf = (list, extra) => {
    const points = new Map();
    for (const dir of [examplesDir, scratch]) {
      const names = list.filter((d) => d.dir === dir).map((d) => d.name);
      if (names.length === 0) continue;
      const run = spawnSync(batch, ['--json', ...extra, ...names], { cwd: dir, maxBuffer: 256 << 20 });
      assert.equal(run.status, 0, run.stderr.toString());
      for (const d of JSON.parse(run.stdout.toString('utf8')).designs) points.set(d.file, d.points);
    }
    return points;
  };
  native = nativeOf(designs, []);
  nativeCalibrated = nativeOf(designs.slice(0, kCalibrated), ['--model', 'calibrated']);
  started = await start();
  ({ page } = await engineOn(started.browser, started.server));
  await page.evaluate(async () => {
    window.builds = {
      simd: await window.engineModule.loadEngine('simd'),
      scalar: await window.engineModule.loadEngine('scalar'),
    };
  });
});

after(async () => {
  if (started) await started.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// Analyses each of `items` ({ name, bytes }) on both builds; returns for
// each the SIMD build's points as [failed, gain, fb, fr, zr, zx, beamwidth E,
// beamwidth H] (bits, or the float itself for the beamwidths), and the names
// whose whole analysis, patterns included, differs between the builds.
// Runs in the page and in node alike: it uses nothing but its arguments.
function analyseOnBoth({ builds, items, model }) {
  const out = { points: {}, differ: [], models: [] };
  for (const { name, bytes } of items) {
    const analyses = {};
    for (const build of ['simd', 'scalar']) {
      const engine = builds[build];
      const { design } = engine.read(new Uint8Array(bytes), name);
      if (model) design.analysis = { model };
      analyses[build] = engine.analyse(design, { z0: 50 });
    }
    if (JSON.stringify(analyses.simd) !== JSON.stringify(analyses.scalar)) out.differ.push(name);
    out.models.push(analyses.simd.model);
    out.points[name] = analyses.simd.points.map((p) => [
      p.failed, p.bits.gain, p.bits.fb, p.bits.fr ?? null, p.bits.zr ?? null, p.bits.zx ?? null,
      p.beamwidthE, p.beamwidthH,
    ]);
  }
  return out;
}

function bitsOf(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
}

// Every point of every design against qyx-batch's.
function assertNativeBits(result, where, list = designs, nativePoints = native) {
  assert.deepEqual(result.differ, [], `${where}: the SIMD and scalar builds differ`);
  for (const { name } of list) {
    const web = result.points[name];
    const points = nativePoints.get(name);
    assert.ok(points, `${name}: qyx-batch analysed it`);
    assert.equal(web.length, points.length, `${where} ${name}`);
    points.forEach((p, n) => {
      const at = `${where} ${name} point ${n + 1}`;
      const [failed, gain, fb, fr, zr, zx, bwE, bwH] = web[n];
      assert.equal(failed, p.failed, at);
      assert.equal(gain, bitsOf(p.gain_dbi), `${at} gain`);
      assert.equal(fb, bitsOf(p.fb_db), `${at} F/B`);
      assert.equal(fr, p.fr_db === null ? null : bitsOf(p.fr_db), `${at} F/R`);
      assert.equal(zr, p.feed_r_ohm === null ? null : bitsOf(p.feed_r_ohm), `${at} feed R`);
      assert.equal(zx, p.feed_x_ohm === null ? null : bitsOf(p.feed_x_ohm), `${at} feed X`);
      assert.equal(bwE, p.beamwidth_e_deg === null ? null : Math.fround(p.beamwidth_e_deg), `${at} beamwidth E`);
      assert.equal(bwH, p.beamwidth_h_deg === null ? null : Math.fround(p.beamwidth_h_deg), `${at} beamwidth H`);
    });
  }
}

// The designs in chunks, so that no one call into the page runs long.
function chunks(size, list = designs) {
  const out = [];
  for (let i = 0; i < list.length; i += size) {
    out.push(list.slice(i, i + size).map(({ name, text }) => ({ name, bytes: Array.from(Buffer.from(text, 'latin1')) })));
  }
  return out;
}

test('the page loads the SIMD build where WebAssembly validates SIMD code, the scalar build where it does not', async () => {
  assert.deepEqual(
    await page.evaluate(() => [window.engineModule.engineBuild(), window.engine.lanePath, window.builds.simd.lanePath, window.builds.scalar.lanePath]),
    ['simd', 'simd128', 'simd128', 'scalar'],
  );
  // A browser without SIMD: its WebAssembly.validate refuses every SIMD
  // instruction. A fresh page, so that the engine module loads anew.
  const bare = await started.browser.newPage();
  try {
    await bare.goto(started.server.blank);
    const seen = await bare.evaluate(async () => {
      const validate = WebAssembly.validate;
      const simdOpcode = 0xfd;
      WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(simdOpcode) && validate(bytes);
      const module = await import('/web/engine/engine.js');
      const engine = await module.loadEngine();
      const { design } = engine.read(
        new TextEncoder().encode(await (await fetch('/examples/35el-2m.toml')).text()),
        '35el-2m.toml',
      );
      return [module.engineBuild(), engine.lanePath, engine.analyse(design).points.length];
    });
    assert.deepEqual(seen, ['scalar', 'scalar', 19]);
  } finally {
    await bare.close();
  }
});

// The SIMD build's glue or its module missing from a copy of the page, or
// its module refused by the browser: each time the scalar build stands in.
for (const [missing, how, answer] of [
  ['qyx-core-simd.js', 'is not found', { status: 404, body: 'not found' }],
  ['qyx-core-simd.wasm', 'is not found', { status: 404, body: 'not found' }],
  ['qyx-core-simd.wasm', 'is no module', { status: 200, contentType: 'application/wasm', body: Buffer.from('not a module') }],
]) {
  test(`a page whose SIMD build's ${missing} ${how} loads the scalar build`, async () => {
    const bare = await started.browser.newPage();
    const asked = [];
    try {
      await bare.route(`**/${missing}`, (route) => route.fulfill(answer));
      bare.on('request', (request) => asked.push(new URL(request.url()).pathname));
      await bare.goto(started.server.blank);
      const seen = await bare.evaluate(async () => {
        const module = await import('/web/engine/engine.js');
        const engine = await module.loadEngine();
        const { design } = engine.read(
          new TextEncoder().encode(await (await fetch('/examples/3el-20m.toml')).text()),
          '3el-20m.toml',
        );
        return [module.engineBuild(), engine.lanePath, engine.analyse(design).points.length];
      });
      assert.deepEqual(seen, ['simd', 'scalar', 19]);
      assert.ok(asked.includes('/web/engine/qyx-core.wasm'), asked.join(' '));
    } finally {
      await bare.close();
    }
  });
}

test('chromium: both builds give qyx-batch --json\'s bits on every example and sample design', async () => {
  const result = { points: {}, differ: [] };
  // The function as text: the page knows nothing of this file.
  await page.evaluate((text) => {
    window.analyseOnBoth = new Function(`return (${text})`)();
  }, analyseOnBoth.toString());
  for (const items of chunks(200)) {
    const part = await page.evaluate((items) => window.analyseOnBoth({ builds: window.builds, items }), items);
    Object.assign(result.points, part.points);
    result.differ.push(...part.differ);
  }
  assert.ok(designs.length > 2400, `${designs.length} designs`);
  assertNativeBits(result, 'chromium');
});

// Node's fetch serves no file: URL; the engine's glue fetches its module
// beside it as a served page does, so here the file is handed over as a
// server would give it.
async function withFileFetch(run) {
  const served = globalThis.fetch;
  globalThis.fetch = async (url, init) => {
    const at = new URL(String(url));
    if (at.protocol !== 'file:') return served(url, init);
    return new Response(readFileSync(at), { headers: { 'content-type': 'application/wasm' } });
  };
  try {
    return await run();
  } finally {
    globalThis.fetch = served;
  }
}

test('node: both builds give qyx-batch --json\'s bits on every example and sample design', async () => {
  const module = await import(pathToFileURL(join(repoRoot, 'web', 'engine', 'engine.js')).href);
  assert.equal(module.engineBuild(), 'simd');
  const builds = await withFileFetch(async () => ({
    simd: await module.loadEngine('simd'),
    scalar: await module.loadEngine('scalar'),
  }));
  assert.deepEqual([builds.simd.lanePath, builds.scalar.lanePath], ['simd128', 'scalar']);
  const result = { points: {}, differ: [] };
  for (const items of chunks(200)) {
    const part = analyseOnBoth({ builds, items });
    Object.assign(result.points, part.points);
    result.differ.push(...part.differ);
  }
  assertNativeBits(result, 'node');
});

test('chromium: both builds give qyx-batch --model calibrated\'s bits on the examples and the first sample designs', async () => {
  const list = designs.slice(0, kCalibrated);
  const result = { points: {}, differ: [] };
  await page.evaluate((text) => {
    window.analyseOnBoth = new Function(`return (${text})`)();
  }, analyseOnBoth.toString());
  for (const items of chunks(50, list)) {
    const part = await page.evaluate((items) => window.analyseOnBoth({ builds: window.builds, items, model: 'calibrated' }), items);
    Object.assign(result.points, part.points);
    result.differ.push(...part.differ);
    assert.deepEqual([...new Set(part.models)], ['calibrated']);
  }
  assertNativeBits(result, 'chromium, calibrated', list, nativeCalibrated);
});
