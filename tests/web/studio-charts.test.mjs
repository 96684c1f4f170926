// Charts a builder can read off: the cursor gives the value under the pointer on every chart, a
// frequency picked on any sweep chart is marked on all of them and shown by the polar plots (a
// pattern between the sweep points, qyx-batch's own at that frequency), and the polar plots draw
// every trace on one scale, so a snapshot with less gain is drawn smaller.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { studioSession, loadExample, redrawn, tomlOf, root } from './studio-page.mjs';

let page, scratch;
studioSession(before, after, 'qyx-studio-charts-', s => ({ page, scratch } = s));

const batch = process.env.QYX_BATCH_BINARY;
before(() => assert.ok(batch, 'QYX_BATCH_BINARY names the native qyx-batch'));

// qyx-batch --json (with the patterns) of a design file: its first design's points.
function batchPoints(file, extra = []) {
  const run = spawnSync(batch, [file, '--json', '--patterns', ...extra], { maxBuffer: 64 << 20 });
  assert.equal(run.status, 0, run.stderr.toString());
  return JSON.parse(run.stdout.toString()).designs[0].points;
}
const example = name => join(root, 'examples', name);

const bitsOf = value => {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
};

// The vertices of a chart's path, in the page's own pixels (client coordinates).
const vertices = (chart, series) => page.evaluate(([chart, series]) => {
  const path = document.querySelector(`${chart} path.trace[data-series="${series}"]`);
  const m = path.ownerSVGElement.getScreenCTM();
  return [...path.getAttribute('d').matchAll(/[ML](-?[\d.]+),(-?[\d.]+)/g)]
    .map(v => new DOMPoint(Number(v[1]), Number(v[2])).matrixTransform(m)).map(p => [p.x, p.y]);
}, [chart, series]);

// What the cursor of `chart` reads with the pointer at (x, y) of the page.
async function readOff(chart, x, y) {
  await page.mouse.move(x, y);
  return page.$$eval(`${chart} g.cursor text`, ts => ts.map(t => ({ text: t.textContent, series: t.dataset.series ?? null })));
}

// A chart's drawing box in the page: its rim (Smith, polar: the outer circle) in client pixels.
const rimOf = chart => page.$eval(`${chart} circle.axes`, c => {
  const m = c.ownerSVGElement.getScreenCTM();
  const p = new DOMPoint(Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))).matrixTransform(m);
  return { x: p.x, y: p.y, r: Number(c.getAttribute('r')) * m.a };
});

test('the cursor reads each sweep chart\'s value under the pointer, at a sweep point and between two', async () => {
  await page.setViewportSize({ width: 1400, height: 900 });
  await loadExample(page, '5el-20m.toml');
  const points = batchPoints(example('5el-20m.toml'));
  for (const [chart, key, unit] of [['#chart-gain', 'gain_dbi', 'dBi'], ['#chart-fb', 'fb_db', 'dB'], ['#chart-swr', 'swr', '']]) {
    const v = await vertices(chart, 'Working design');
    assert.equal(v.length, 19, chart);
    await page.evaluate(c => document.querySelector(c).scrollIntoView({ block: 'center' }), chart);
    const w = await vertices(chart, 'Working design');
    // at sweep point 10 (14.175 MHz), a pixel off it: the point's own figure
    const plot = await page.$eval(`${chart} rect.axes`, r => { const b = r.getBoundingClientRect(); return { top: b.top, bottom: b.bottom }; });
    const at = await readOff(chart, w[9][0] + 1.5, (plot.top + plot.bottom) / 2);
    assert.equal(at[0].text, '14.175 MHz', chart);
    assert.deepEqual(at[1], { text: `${points[9][key].toFixed(2)} ${unit}`.trim(), series: 'Working design' }, chart);
    // halfway between points 4 and 5 (pixels): the line drawn between them, halfway up
    const half = await readOff(chart, (w[3][0] + w[4][0]) / 2, (w[3][1] + w[4][1]) / 2);
    const mhz = (points[3].freq_mhz + points[4].freq_mhz) / 2;
    assert.equal(half[0].text, `${mhz.toFixed(3)} MHz`, chart);
    const mid = (points[3][key] + points[4][key]) / 2;
    assert.ok(Math.abs(Number(half[1].text.split(' ')[0]) - mid) <= 0.006, `${chart}: ${half[1].text} for ${mid}`);
  }
  // the R and X chart: both at the point, each named
  const rx = await vertices('#chart-rx', 'Working design R');
  const rxSaid = await readOff('#chart-rx', rx[9][0] + 1, rx[9][1]);
  assert.deepEqual(rxSaid.slice(1).map(s => [s.text, s.series]), [
    [`R ${points[9].feed_r_ohm.toFixed(2)} Ω`, 'Working design R'], [`X ${points[9].feed_x_ohm.toFixed(2)} Ω`, 'Working design X']]);
  // the Smith chart: the impedance under the pointer, by hand on 50 ohms: the centre is 50 ohms,
  // halfway out along the real axis a reflection of 0.5 (150 ohms, SWR 3), and halfway up one of
  // j0.5 (50 (1 + j0.5) / (1 - j0.5) = 30 + j40 ohms, SWR 3)
  await page.evaluate(() => document.querySelector('#chart-smith').scrollIntoView({ block: 'center' }));
  const smith = await rimOf('#chart-smith');
  for (const [dx, dy, z, swr] of [[0, 0, '50.0 + j0.0 Ω', '1.00'], [0.5, 0, '150.0 + j0.0 Ω', '3.00'], [0, -0.5, '30.0 + j40.0 Ω', '3.00']]) {
    const said = await readOff('#chart-smith', smith.x + dx * smith.r, smith.y + dy * smith.r);
    assert.equal(said[0].text, z);
    assert.equal(said[1].text, `SWR ${swr}`);
  }
  // a polar plot: the angle off the front and the ring's level, by hand on the linear 40 dB
  // radius: three quarters out is -10 dB, and on the ARRL scale 0.89^5 out
  await page.evaluate(() => document.querySelector('#polar-e').scrollIntoView({ block: 'center' }));
  const polar = await rimOf('#polar-e');
  let said = await readOff('#polar-e', polar.x + 0.75 * polar.r, polar.y);
  assert.deepEqual(said.slice(0, 2).map(s => s.text), ['90° off the front', 'ring -10.0 dB']);
  said = await readOff('#polar-e', polar.x - 0.75 * polar.r * Math.sin(Math.PI / 6), polar.y - 0.75 * polar.r * Math.cos(Math.PI / 6));
  assert.equal(said[0].text, '30° off the front');
  await page.mouse.move(0, 0);
  await redrawn(page, () => page.selectOption('#scale', 'arrl'));
  const arrl = await rimOf('#polar-e');
  said = await readOff('#polar-e', arrl.x, arrl.y + 0.89 ** 5 * arrl.r);
  assert.deepEqual(said.slice(0, 2).map(s => s.text), ['180° off the front', 'ring -10.0 dB']);
  await page.mouse.move(0, 0);
  await redrawn(page, () => page.selectOption('#scale', 'linear'));
  assert.deepEqual(page.errors, []);
});

test('a frequency clicked between sweep points is marked on every sweep chart and the patterns are qyx-batch\'s there', async () => {
  await page.setViewportSize({ width: 1400, height: 900 });
  await loadExample(page, '5el-20m.toml');
  await page.evaluate(() => document.querySelector('#chart-fb').scrollIntoView({ block: 'center' }));
  const w = await vertices('#chart-fb', 'Working design');
  // two fifths of the way from sweep point 6 to point 7, in pixels
  const x = w[5][0] + 0.4 * (w[6][0] - w[5][0]);
  await redrawn(page, () => page.mouse.click(x, w[5][1]));
  const points = batchPoints(example('5el-20m.toml'));
  const picked = Math.round((points[5].freq_mhz + 0.4 * (points[6].freq_mhz - points[5].freq_mhz)) * 1000) / 1000;
  // the chart drawn again with its marker there, the cursor still reads off under the pointer
  assert.equal(await page.textContent('#chart-fb g.cursor .cursor-mhz'), `${picked.toFixed(3)} MHz`);
  await page.mouse.move(0, 0);
  assert.equal(await page.$('#chart-fb g.cursor'), null);
  assert.match(await page.textContent('#freq-out'), new RegExp(`^${picked.toFixed(3)} MHz, between sweep points`));
  // the marker, at the same frequency on each sweep chart: where that frequency lies on its axis
  for (const chart of ['#chart-gain', '#chart-fb', '#chart-fr', '#chart-swr', '#chart-rx']) {
    const m = await page.$eval(`${chart} line.marker`, l => ({ mhz: Number(l.dataset.mhz), x: Number(l.getAttribute('x1')) }));
    assert.equal(m.mhz, picked, chart);
    const d = await page.$eval(`${chart} path.trace`, p => [...p.getAttribute('d').matchAll(/[ML](-?[\d.]+),(-?[\d.]+)/g)].map(v => Number(v[1])));
    const want = d[0] + (picked - points[0].freq_mhz) / (points[18].freq_mhz - points[0].freq_mhz) * (d[18] - d[0]);
    assert.ok(Math.abs(m.x - want) < 0.02, `${chart}: marker at ${m.x}, ${want} wanted`);
  }
  // the Smith chart rings the working design's impedance there
  assert.equal(await page.$$eval('#chart-smith .marker-dot', c => c.length), 1);

  // qyx-batch on a band that starts at that frequency: its first point is the one the page shows
  const there = batchPoints(example('5el-20m.toml'), ['--band', `${picked},14.35`])[0];
  assert.equal(bitsOf(there.freq_mhz), bitsOf(picked));
  const row = await page.$$eval('#point-figures tbody tr', rows => [...rows[0].children].map(c => c.textContent));
  assert.deepEqual(row.slice(0, 5), ['Working design', picked.toFixed(3), there.gain_dbi.toFixed(2), there.gain_dbd.toFixed(2), there.fb_db.toFixed(2)]);
  const page_ = await page.evaluate(mhz => {
    const p = window.qyxStudio.engine.pointAt(window.qyxStudio.store.design, mhz, { z0: 50 });
    const bits = v => { const d = new DataView(new ArrayBuffer(4)); d.setFloat32(0, v); return d.getUint32(0); };
    return { gain: p.bits.gain, fb: p.bits.fb, e: p.ePlane.map(bits), h: p.hPlane.map(bits) };
  }, picked);
  assert.equal(page_.gain, bitsOf(there.gain_dbi));
  assert.equal(page_.fb, bitsOf(there.fb_db));
  assert.deepEqual(page_.e, there.e_plane_db.map(bitsOf));
  assert.deepEqual(page_.h, there.h_plane_db.map(bitsOf));
  // and the E-plane drawn is that pattern: each step at its radius on the linear 40 dB scale,
  // from the strongest direction
  const rim = await page.$eval('#polar-e circle.axes', c => ['cx', 'cy', 'r'].map(k => Number(c.getAttribute(k))));
  const e = await page.$eval('#polar-e path.trace[data-series="Working design"]', p => [...p.getAttribute('d').matchAll(/[ML](-?[\d.]+),(-?[\d.]+)/g)].map(v => [Number(v[1]), Number(v[2])]));
  const top = Math.max(...there.e_plane_db);
  there.e_plane_db.forEach((level, k) => {
    const r = Math.hypot(e[k][0] - rim[0], e[k][1] - rim[1]);
    const want = rim[2] * Math.max(0, (40 + level - top) / 40);
    assert.ok(Math.abs(r - want) < 0.02, `E step ${k + 1}: radius ${r}, ${want} wanted`);
  });
  // a pattern unlike either neighbour's: sweep points 6 and 7 give others
  assert.notDeepEqual(page_.e, points[5].e_plane_db.map(bitsOf));
  assert.notDeepEqual(page_.e, points[6].e_plane_db.map(bitsOf));

  // the slider goes back to a sweep point; typed in MHz, the frequency between them again
  await redrawn(page, () => page.fill('#freq', '6'));
  assert.equal(await page.textContent('#freq-out'), `${points[6].freq_mhz.toFixed(3)} MHz`);
  assert.equal(await page.$$eval('#point-figures tbody tr', r => r[0].children[1].textContent), points[6].freq_mhz.toFixed(3));
  await page.fill('#freq-mhz', String(picked));
  await redrawn(page, () => page.press('#freq-mhz', 'Enter'));
  assert.match(await page.textContent('#freq-out'), /between sweep points/);
  assert.equal(await page.$$eval('#point-figures tbody tr', r => r[0].children[2].textContent), there.gain_dbi.toFixed(2));
  // a frequency typed as the page shows a sweep point's is that sweep point
  await page.fill('#freq-mhz', points[12].freq_mhz.toFixed(3));
  await redrawn(page, () => page.press('#freq-mhz', 'Enter'));
  assert.equal(await page.textContent('#freq-out'), `${points[12].freq_mhz.toFixed(3)} MHz`);
  assert.equal(await page.inputValue('#freq'), '12');
  // outside the band, refused at the field
  await page.fill('#freq-mhz', '15');
  await page.press('#freq-mhz', 'Enter');
  assert.match(await page.textContent('#freq-mhz-error'), /must be in the band, 14\.000 to 14\.350 MHz/);
  assert.equal(await page.getAttribute('#freq-mhz', 'aria-invalid'), 'true');
  assert.deepEqual(page.errors, []);
});

test('the polar plots share one scale: a snapshot 0.6 dB down is drawn smaller by what its gain says', async () => {
  await page.setViewportSize({ width: 1400, height: 900 });
  await loadExample(page, '5el-20m.toml');
  // the patterns at sweep point 10, 14.175 MHz
  await redrawn(page, () => page.fill('#freq', '9'));
  await redrawn(page, () => page.click('#pin'));
  // the last director's outer tube from 44 to 61 in: 0.62 dB less gain at 14.175 MHz
  await page.fill('[data-key="length:5:4"]', '61');
  await redrawn(page, () => page.press('[data-key="length:5:4"]', 'Enter'));
  await page.mouse.move(0, 0);
  const edited = join(scratch, 'edited.toml');
  writeFileSync(edited, await tomlOf(page));
  const gainOf = file => batchPoints(file)[9].gain_dbi;
  const [snapshot, working] = [gainOf(example('5el-20m.toml')), gainOf(edited)];
  assert.ok(snapshot - working > 0.55 && snapshot - working < 0.7, `${snapshot} and ${working} dBi`);
  for (const [scale, radius] of [['linear', db => (40 + db) / 40], ['arrl', db => 0.89 ** (-db / 2)]]) {
    await redrawn(page, () => page.selectOption('#scale', scale));
    for (const chart of ['#polar-e', '#polar-h']) {
      const rim = await page.$eval(`${chart} circle.axes`, c => ['cx', 'cy', 'r'].map(k => Number(c.getAttribute(k))));
      // the forward direction: each trace's first step, half a degree off the front
      const forward = async series => {
        const [p] = await page.$eval(`${chart} path.trace[data-series="${series}"]`, p => [...p.getAttribute('d').matchAll(/[ML](-?[\d.]+),(-?[\d.]+)/g)].map(v => [Number(v[1]), Number(v[2])]));
        return Math.hypot(p[0] - rim[0], p[1] - rim[1]);
      };
      const [rs, rw] = [await forward('Snapshot 1'), await forward('Working design')];
      // the snapshot is the stronger: its forward direction is the outer ring
      assert.ok(Math.abs(rs - rim[2]) < 0.02, `${chart}, ${scale}: snapshot ${rs} of ${rim[2]}`);
      const want = rim[2] * radius(working - snapshot);
      assert.ok(Math.abs(rw - want) < 0.03, `${chart}, ${scale}: working design ${rw}, ${want} wanted`);
      assert.ok(rs - rw > 1.2, `${chart}, ${scale}: ${rs - rw} px smaller`);
    }
    // the plot says its common reference, the strongest direction's gain
    assert.match(await page.textContent('#polar-e .reference'), new RegExp(`0 dB = ${snapshot.toFixed(2)} dBi`));
  }
  await redrawn(page, () => page.selectOption('#scale', 'linear'));
  assert.deepEqual(page.errors, []);
});
