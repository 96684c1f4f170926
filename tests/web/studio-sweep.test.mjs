// A design swept over a band of the user's choosing, as qyx-batch --band LOW,HIGH sweeps a file:
// the same figures to the bit, the design's own band kept in what it saves, the sweep's own
// outputs (the table, CSV, NEC-2 deck) over the band asked for, and a band the engine cannot
// sweep refused at the fields.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join, resolve } from 'node:path';
import { repoRoot } from './harness.mjs';
import { openStudio, loadExample, redrawn, designOf, tomlOf, downloadOf, studioSession } from './studio-page.mjs';

const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(repoRoot, 'build', 'qyx-batch'));
const examplesDir = join(repoRoot, 'examples');
const session = studioSession(before, after, 'qyx-studio-sweep-', () => {});

function qyxBatch(args) {
  const r = spawnSync(batch, args, { cwd: examplesDir, maxBuffer: 64 << 20 });
  assert.equal(r.status, 0, `qyx-batch ${args.join(' ')}: ${r.stderr}`);
  return r.stdout.toString('utf8');
}

function bitsOf(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
}

async function sweep(page, low, high) {
  await page.fill('#sweep-low', low);
  await page.fill('#sweep-high', high);
  await redrawn(page, () => page.press('#sweep-high', 'Enter'));
}

const downloaded = async (page, selector) => {
  const file = await downloadOf(page, selector);
  return Buffer.concat(await (await file.createReadStream()).toArray()).toString('utf8');
};

test('a band wider than the design\'s own gives qyx-batch --band\'s figures, bit for bit, and the design keeps its own band', async () => {
  const page = await openStudio(session.browser);
  for (const [name, low, high] of [['5el-20m.toml', '13.5', '15'], ['20el-70cm-single.toml', '420', '450']]) {
    await loadExample(page, name);
    const own = await tomlOf(page);
    await sweep(page, low, high);
    const points = JSON.parse(qyxBatch(['--band', `${low},${high}`, '--json', name])).designs[0].points;
    const web = await page.evaluate(() => window.qyxStudio.analysis.points.map(p => ({ mhz: p.mhz, bits: p.bits })));
    assert.equal(web.length, 19);
    points.forEach((p, n) => {
      const at = `${name} point ${n + 1}`;
      assert.equal(bitsOf(web[n].mhz), bitsOf(p.freq_mhz), `${at} MHz`);
      assert.equal(web[n].bits.gain, bitsOf(p.gain_dbi), `${at} gain`);
      assert.equal(web[n].bits.fb, bitsOf(p.fb_db), `${at} F/B`);
      if (p.feed_r_ohm !== null) {
        assert.equal(web[n].bits.zr, bitsOf(p.feed_r_ohm), `${at} feed R`);
        assert.equal(web[n].bits.zx, bitsOf(p.feed_x_ohm), `${at} feed X`);
      }
    });
    // the sweep runs over the band asked for: from its low edge, 18 single-precision steps to
    // its high edge (to the rounding of the steps added)
    assert.equal(web[0].mhz, Math.fround(Number(low)));
    assert.ok(Math.abs(web[18].mhz - Number(high)) < 1e-5 * Number(high), `last point ${web[18].mhz}`);
    assert.equal(await page.textContent('#band-table'), qyxBatch(['--band', `${low},${high}`, '--table', name]));
    // the design and what saves it keep the design's own band
    assert.equal(await tomlOf(page), own);
    assert.equal(await downloaded(page, '[data-save="toml"]'), own);
    assert.match(await page.textContent('#sweep-caption'), /the design's own band, .* MHz, stays in its file/);
  }
  await page.close();
});

test('the sweep\'s outputs follow it: the CSV and the NEC-2 deck are qyx-batch --band\'s; the design\'s own band comes back with one click', async () => {
  const page = await openStudio(session.browser);
  await loadExample(page, '3el-20m-single.toml');
  const ownTable = await page.textContent('#band-table');
  await sweep(page, '13.9', '14.5');
  assert.equal(await downloaded(page, '[data-save="csv"]'), qyxBatch(['--band', '13.9,14.5', '--csv', '3el-20m-single.toml']));
  assert.equal(await downloaded(page, '[data-save="nec"]'), qyxBatch(['--band', '13.9,14.5', '--nec', '-', '3el-20m-single.toml']));
  // nec2c runs over the band swept, its 19 points QYX's
  await page.click('#nec-run');
  await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null, { timeout: 120000 });
  assert.match(await page.textContent('#nec-status'), /done/);
  // (as nec2c prints them, to the kHz)
  const necMhz = await page.evaluate(() => window.qyxStudio.nec.points.map(p => p.mhz));
  const qyxMhz = await page.evaluate(() => window.qyxStudio.analysis.points.map(p => p.mhz));
  assert.equal(necMhz.length, 19);
  necMhz.forEach((f, n) => assert.ok(Math.abs(f - qyxMhz[n]) <= 5e-4, `point ${n + 1}: NEC ${f}, QYX ${qyxMhz[n]}`));
  assert.ok(await page.$('#chart-gain path.trace[data-series="NEC-2"]'));
  // kept with the working design over a reload
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.equal(await page.inputValue('#sweep-low'), '13.9');
  assert.equal(await page.evaluate(() => window.qyxStudio.analysis.points[0].mhz), Math.fround(13.9));
  await redrawn(page, () => page.click('#sweep-own'));
  assert.equal(await page.inputValue('#sweep-low'), '');
  assert.equal(await page.textContent('#band-table'), ownTable);
  await page.close();
});

test('a sweep band that cannot be swept is refused at the fields and changes nothing', async () => {
  const page = await openStudio(session.browser);
  await loadExample(page, '5el-20m.toml');
  const table = await page.textContent('#band-table');
  const updates = await page.evaluate(() => window.qyxStudio.updates);
  for (const [low, high, said] of [['15', '13.5', /low edge must be below its high edge/], ['abc', '15', /“abc” must be a number/],
                                   ['-1', '15', /above 0/],
                                   // the engine's refusals, in qyx-batch --band's words
                                   ['1e-44', '2e-44', /^in the band asked for, element 2 stands at the same place/],
                                   ['1e19', '2e19', /^the band's frequencies must be at most 1\.8446743e19 MHz/]]) {
    await page.fill('#sweep-low', low);
    await page.fill('#sweep-high', high);
    await page.press('#sweep-high', 'Enter');
    assert.equal(await page.isVisible('#sweep-error'), true, `${low},${high}`);
    assert.match(await page.textContent('#sweep-error'), said);
  }
  assert.equal(await page.evaluate(() => window.qyxStudio.updates), updates);
  assert.equal(await page.textContent('#band-table'), table);
  assert.equal(await page.evaluate(() => window.qyxStudio.sweep), null);
  await page.close();
});
