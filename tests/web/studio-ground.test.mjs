// Where the beam stands, in the page: the ground, its height (typed or slid) and the stack are
// edits of the design through the engine's check, saved with it and undone as any edit; the
// figures there are qyx-batch --json's to the bit, the elevation plot stands beside the E and H
// plots with its lobe at the take-off angle, and a design file's own [ground] and [stack] stay
// with it through the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openStudio, loadExample, redrawn, tomlOf, designOf, root } from './studio-page.mjs';

let browser;
let scratch;
before(async () => {
  browser = await launch();
  scratch = mkdtempSync(join(tmpdir(), 'qyx-web-ground-'));
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// The bits of the float32 a number of qyx-batch's JSON stands for (its shortest decimal, which
// reads back through a double as that float).
const bitsOf = text => {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, Number(text));
  return view.getUint32(0);
};

// qyx-batch --json on the TOML text.
function batchPoints(toml) {
  const file = join(scratch, 'page.toml');
  writeFileSync(file, toml);
  const run = spawnSync(process.env.QYX_BATCH_BINARY, ['--json', file], { maxBuffer: 64 << 20 });
  assert.equal(run.status, 0, run.stderr.toString());
  return JSON.parse(run.stdout.toString()).designs[0].points;
}

const figuresOf = page => page.evaluate(() => window.qyxStudio.analysis.overGround);

function sameAsBatch(overGround, points) {
  assert.equal(overGround.length, 19);
  overGround.forEach((g, n) => {
    const p = points[n];
    const want = { peak: p.peak_gain_dbi, takeoff: p.takeoff_deg, elevationBw: p.elevation_bw_deg,
                   fb: p.ground_fb_db, fr: p.ground_fr_db, swr: p.ground_swr, stackGain: p.stack_gain_db ?? null };
    for (const [key, text] of Object.entries(want)) {
      assert.equal(g.bits[key], text === null ? null : bitsOf(text), `point ${n + 1}: ${key}`);
    }
    assert.deepEqual(g.bits.feeds, p.ground_feed_ohm.flat().map(bitsOf), `point ${n + 1}: feeds`);
  });
}

test('a ground, a height and a stack chosen in the page: qyx-batch --json\'s figures, saved, undone', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.toml');
  assert.equal(await page.inputValue('#ground-kind'), 'free');
  assert.equal(await page.isDisabled('#ground-height'), true);
  assert.equal(await page.evaluate(() => window.qyxStudio.analysis.overGround), null);
  const freeToml = await tomlOf(page);

  await redrawn(page, () => page.selectOption('#ground-kind', 'average'));
  // a wavelength up at the band's centre until a height is given
  const first = (await designOf(page)).ground;
  assert.equal(first.kind, 'average');
  assert.ok(Math.abs(first.height - 832.7) < 0.1, String(first.height));
  await redrawn(page, async () => { await page.fill('#ground-height', '787.4'); await page.press('#ground-height', 'Enter'); });
  assert.deepEqual((await designOf(page)).ground, { kind: 'average', height: 787.4 });
  let toml = await tomlOf(page);
  assert.match(toml, /\[ground\][^[]*kind = "average"\nheight = 787\.4/);
  sameAsBatch(await figuresOf(page), batchPoints(toml));
  // the figures shown are those of the point shown
  const index = Number(await page.inputValue('#freq'));
  const shown = await page.textContent('#ground-figures');
  const g = (await figuresOf(page))[index];
  assert.ok(shown.includes(`${g.peakGainDbi.toFixed(2)} dBi`), shown);
  assert.ok(shown.includes(`${g.takeoffDeg.toFixed(1)}°`), shown);
  assert.match(await page.textContent('#ground-notes'), /F\/B over ground is the model's weakest figure/);

  // the elevation plot, beside the E and H plots: its strongest direction at the take-off angle
  const plot = await page.evaluate(() => {
    const svg = document.getElementById('polar-elevation');
    const d = svg.chartData;
    const best = d.dbi.indexOf(Math.max(...d.dbi.filter(Number.isFinite)));
    return { shown: getComputedStyle(svg).display !== 'none', takeoff: d.takeoff, at: best * d.step,
             parent: svg.parentElement.className, trace: !!svg.querySelector('path.trace') };
  });
  assert.ok(plot.shown && plot.trace);
  assert.equal(plot.parent, 'polars');
  assert.equal(plot.takeoff, g.takeoffDeg);
  assert.ok(Math.abs(plot.at - plot.takeoff) <= 0.5, JSON.stringify(plot));

  // a stack of two above it
  await redrawn(page, () => page.selectOption('#stack-count', '2'));
  await redrawn(page, async () => { await page.fill('#stack-spacing', '400'); await page.press('#stack-spacing', 'Enter'); });
  assert.deepEqual((await designOf(page)).stack, { count: 2, spacing: 400, direction: 'vertical' });
  toml = await tomlOf(page);
  const stacked = await figuresOf(page);
  sameAsBatch(stacked, batchPoints(toml));
  assert.equal(stacked[index].feed.length, 2);
  assert.match(await page.textContent('#ground-figures'), /Feed of beam 2/);
  assert.match(await page.textContent('#ground-figures'), /Stack over one beam/);

  // the slider moves the height, as one step of the history
  const before = (await designOf(page)).ground.height;
  await redrawn(page, () => page.evaluate(() => {
    const s = document.getElementById('ground-slider');
    s.value = String(Number(s.value) + 100);
    s.dispatchEvent(new Event('input'));
    s.dispatchEvent(new Event('change'));
  }));
  const slid = (await designOf(page)).ground.height;
  assert.ok(slid > before + 100, `${before} to ${slid}`);
  await redrawn(page, () => page.click('#undo'));
  assert.equal((await designOf(page)).ground.height, before);

  // what the reader refuses is refused in its words, the design left as it was
  const held = await designOf(page);
  await page.fill('#ground-height', '-3');
  await page.press('#ground-height', 'Enter');
  await page.waitForSelector('#ground-error:not([hidden])');
  assert.match(await page.textContent('#ground-error'), /height/);
  assert.deepEqual(await designOf(page), held);

  // back to one beam in free space: the design's bytes as they were
  await redrawn(page, () => page.selectOption('#stack-count', '1'));
  await redrawn(page, () => page.selectOption('#ground-kind', 'free'));
  assert.equal(await tomlOf(page), freeToml);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('polar-elevation')).display), 'none');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a design file\'s own [ground] and [stack] are kept through the page', async () => {
  const page = await openStudio(browser);
  const source = readFileSync(join(root, 'examples', '3el-20m-single.toml'), 'utf8');
  const text = `${source}\n[ground]\npermittivity = 15\nconductivity = 0.01\nheight = 600\n\n[stack]\ncount = 3\nspacing = 420\ndirection = "horizontal"\n`;
  await redrawn(page, () => page.setInputFiles('#file-input', { name: 'placed.toml', mimeType: 'text/plain', buffer: Buffer.from(text) }));
  const d = await designOf(page);
  assert.deepEqual(d.ground, { permittivity: 15, conductivity: 0.01, height: 600 });
  assert.deepEqual(d.stack, { count: 3, spacing: 420, direction: 'horizontal' });
  assert.equal(await page.inputValue('#ground-kind'), 'given');
  assert.equal(await page.inputValue('#stack-direction'), 'horizontal');
  const toml = await tomlOf(page);
  assert.match(toml, /\[ground\][^[]*permittivity = 15\nconductivity = 0\.01  # S\/m\nheight = 600/);
  assert.match(toml, /\[stack\][^[]*count = 3\nspacing = 420  # boom to boom\ndirection = "horizontal"/);
  sameAsBatch(await figuresOf(page), batchPoints(text));
  await page.close();
});
