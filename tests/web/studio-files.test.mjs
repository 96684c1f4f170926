// Designs in and out of the page: every example loads; the units switch round-trips; saves are
// the bytes qyx-batch writes; the working design survives a reload and is never replaced
// without asking.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, mkdtempSync, rmSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { tmpdir } from 'node:os';
import { spawnSync } from 'node:child_process';
import { launch, openStudio, loadExample, redrawn, tomlOf, designOf, root, downloadOf } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const examples = readdirSync(join(root, 'examples')).filter(n => /\.(toml|yag)$/.test(n)).sort();
const design = designOf;
const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(root, 'build', 'qyx-batch'));

test('every bundled example loads, with its label, its 19 points drawn and its table', async () => {
  const page = await openStudio(browser);
  assert.deepEqual(await page.$$eval('#example-select option', o => o.map(x => x.value)), examples);
  for (const name of examples) {
    await loadExample(page, name);
    const text = readFileSync(join(root, 'examples', name), 'utf8');
    const label = name.endsWith('.yag') ? text.split(/\r?\n/)[0].trimEnd()
                                        : text.match(/^label\s*=\s*(['"])(.*)\1/m)[2];
    assert.equal(await page.inputValue('[data-key="label::"]'), label, name);
    assert.equal(await page.textContent('#status'), `Opened ${name}.`);
    // one segment from each sweep point to the next
    const d = await page.getAttribute('#chart-gain path.trace[data-series="Working design"]', 'd');
    assert.equal((d.match(/[ML]/g) ?? []).length, 19, name);
    assert.match(await page.textContent('#band-table'), new RegExp(`^${name.replace('.', '\\.')}: `));
    assert.equal(await page.$$eval('#element-table tbody tr', r => r.length),
                 name.endsWith('.yag') ? Number(text.split(/\r?\n/)[1].slice(9, 11)) : (text.match(/^\[\[element\]\]/gm) ?? []).length);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the units switch shows the lengths converted and round-trips the design exactly', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.toml');
  const start = await design(page);
  const toml = await tomlOf(page);
  const shown = [];
  for (const units of ['mm', 'cm', 'm', 'ft', 'in']) {
    await redrawn(page, () => page.selectOption('[data-key="units::"]', units));
    shown.push([units, await page.inputValue('[data-key="length:1:4"]'), await page.inputValue('[data-key="spacing:1:"]')]);
  }
  // element 1's outer tube is 84 in, its spacing 120 in
  assert.deepEqual(shown, [['mm', '2133.6', '3048'], ['cm', '213.36', '304.8'], ['m', '2.1336', '3.048'],
                           ['ft', '7', '10'], ['in', '84', '120']]);
  const end = await design(page);
  assert.deepEqual(end, start);
  assert.equal(await tomlOf(page), toml);
  // each switch is a step of the history
  await redrawn(page, () => page.click('#undo'));
  assert.equal((await design(page)).units, 'ft');
  await page.close();
});

async function saved(page, kind) {
  const download = await downloadOf(page, `[data-save="${kind}"]`);
  const dir = mkdtempSync(join(tmpdir(), 'qyx-studio-save-'));
  const path = join(dir, download.suggestedFilename());
  await download.saveAs(path);
  const bytes = readFileSync(path);
  rmSync(dir, { recursive: true, force: true });
  return { name: download.suggestedFilename(), bytes };
}

test('saving a fixed-column example as TOML and back gives the files in examples/', async () => {
  const page = await openStudio(browser);
  for (const stem of ['5el-20m', '12el-2m']) {
    await loadExample(page, `${stem}.yag`);
    const toml = await saved(page, 'toml');
    assert.equal(toml.name, `${stem}.toml`);
    assert.ok(toml.bytes.equals(readFileSync(join(root, 'examples', `${stem}.toml`))), `${stem}.toml`);
    await loadExample(page, `${stem}.toml`);
    const yag = await saved(page, 'yag');
    assert.ok(yag.bytes.equals(readFileSync(join(root, 'examples', `${stem}.yag`))), `${stem}.yag`);
  }
  await loadExample(page, '3el-20m-single.toml');
  assert.equal(await page.isDisabled('[data-save="yag"]'), true, 'a single-fed design has no fixed-column file');
  await page.close();
});

test('the NEC deck, Touchstone file and CSV are the bytes qyx-batch writes', async () => {
  assert.ok(existsSync(batch), `QYX_BATCH_BINARY names the native qyx-batch (not found: ${batch})`);
  const page = await openStudio(browser);
  await loadExample(page, '6el-10m.yag');
  await page.fill('#z0', '25');
  await redrawn(page, () => page.press('#z0', 'Enter'));
  const dir = join(root, 'examples');
  const run = args => {
    const r = spawnSync(batch, args, { cwd: dir });
    assert.equal(r.status, 0, `qyx-batch ${args.join(' ')}: ${r.error ?? r.stderr}`);
    return r.stdout;
  };
  for (const [kind, args] of [['nec', ['6el-10m.yag', '--nec', '-']], ['s1p', ['6el-10m.yag', '--s1p', '-', '--z0', '25']],
                              ['csv', ['6el-10m.yag', '--csv', '--z0', '25']]]) {
    const got = await saved(page, kind);
    assert.equal(got.name, `6el-10m.${kind}`);
    assert.ok(got.bytes.equals(run(args)), kind);
  }
  await page.close();
});

test('a single-fed design saves as the .maa file qyx-batch --convert writes, and reads back as the same design', async () => {
  assert.ok(existsSync(batch), `QYX_BATCH_BINARY names the native qyx-batch (not found: ${batch})`);
  const page = await openStudio(browser);
  const figures = () => page.evaluate(() => JSON.stringify(window.qyxStudio.analysis.points));
  for (const stem of ['3el-20m-single', '20el-70cm-single']) {
    await loadExample(page, `${stem}.toml`);
    const start = { design: await design(page), figures: await figures() };
    const got = await saved(page, 'maa');
    assert.equal(got.name, `${stem}.maa`);
    assert.equal(await page.textContent('#status'), `Saved ${stem}.maa.`);
    const dir = mkdtempSync(join(tmpdir(), 'qyx-studio-maa-'));
    const r = spawnSync(batch, ['--convert', join(dir, 'x.maa'), join(root, 'examples', `${stem}.toml`)]);
    assert.equal(r.status, 0, `qyx-batch --convert: ${r.error ?? r.stderr}`);
    const wanted = readFileSync(join(dir, 'x.maa'));
    rmSync(dir, { recursive: true, force: true });
    assert.ok(got.bytes.equals(wanted), `${stem}.maa is not the bytes of qyx-batch --convert`);
    // Read back (in the file's metres): the same label, band and figures, bit for bit.
    await redrawn(page, () => page.setInputFiles('#file-input', { name: got.name, mimeType: 'text/plain', buffer: got.bytes }));
    assert.equal(await page.textContent('#status'), `Opened ${stem}.maa.`);
    const back = await design(page);
    assert.equal(back.label, start.design.label);
    assert.deepEqual(back.band, start.design.band);
    assert.equal(await figures(), start.figures, stem);
  }
  // What the layout has no place for is named as left out.
  const withBoom = `${readFileSync(join(root, 'examples', '3el-20m-single.toml'), 'utf8')}\n[boom]\ndiameter = 1\nmounting = "insulated"\n`;
  await redrawn(page, () => page.setInputFiles('#file-input', { name: 'boomed.toml', mimeType: 'text/plain', buffer: Buffer.from(withBoom) }));
  assert.equal((await saved(page, 'maa')).name, 'boomed.maa');
  assert.equal(await page.textContent('#status'),
               'Saved boomed.maa; a .maa file has no place for the boom mounting and leaves it out: save as TOML to keep it.');
  // A phased design has no .maa file: the choice is disabled, and says why where it is offered.
  await loadExample(page, '5el-20m.toml');
  assert.equal(await page.isDisabled('[data-save="maa"]'), true);
  assert.match(await page.getAttribute('[data-save="maa"]', 'title'), /phased design.*no phasing line/);
  await loadExample(page, '3el-20m-single.toml');
  assert.equal(await page.isDisabled('[data-save="maa"]'), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the working design, its history gone, is back after a reload; it is replaced only when the user says so', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m.toml');
  await page.fill('[data-key="length:2:2"]', '61.25');
  await redrawn(page, () => page.press('[data-key="length:2:2"]', 'Enter'));
  await redrawn(page, () => page.click('#pin'));
  const before = await saved(page, 'toml');
  await page.fill('[data-key="length:2:2"]', '62');
  await redrawn(page, () => page.press('[data-key="length:2:2"]', 'Enter'));
  const edited = await tomlOf(page);
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.equal(await tomlOf(page), edited);
  assert.equal(await page.inputValue('[data-key="length:2:2"]'), '62');
  assert.deepEqual(await page.$$eval('#legend li', l => l.map(x => x.textContent.replace('×', '').trim())), ['Working design', 'Snapshot 1']);

  // the design has changes not saved: opening an example asks, and "Keep it" keeps it
  await page.selectOption('#example-select', '6el-10m.yag');
  await page.click('#example-load');
  await page.waitForSelector('#ask[open]');
  assert.match(await page.textContent('#ask-text'), /not saved/);
  await page.click('#ask-no');
  assert.equal(await tomlOf(page), edited);
  // saved, then changed back by undo-free means: saving clears the question
  await page.fill('[data-key="length:2:2"]', '61.25');
  await redrawn(page, () => page.press('[data-key="length:2:2"]', 'Enter'));
  const again = await saved(page, 'toml');
  assert.ok(again.bytes.equals(before.bytes), 'the same design saves as the same bytes');
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.ok((await saved(page, 'toml')).bytes.equals(before.bytes), 'and again after a reload');
  await loadExample(page, '6el-10m.yag');
  assert.equal(await page.evaluate(() => document.querySelector('#ask').open), false, 'a saved design is replaced without a question');

  // discarding asks, then forgets the design and its snapshots
  await page.click('#discard');
  await page.waitForSelector('#ask[open]');
  await redrawn(page, () => page.click('#ask-yes'));
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  // and the page starts on the first view's example again
  assert.equal(await page.inputValue('[data-key="label::"]'), '20-element 70 cm long Yagi, single feed');
  assert.equal(await page.$$eval('#legend li', l => l.length), 1);
  await page.close();
});

test('a file that the reader refuses is named with its line and changes nothing; a file picked or dropped opens', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m.toml');
  const toml = await tomlOf(page);
  const bad = readFileSync(join(root, 'examples', '3el-20m-single.toml'), 'utf8').replace('length = 198.0', 'length = -198.0');
  await page.setInputFiles('#file-input', { name: 'bad.toml', mimeType: 'text/plain', buffer: Buffer.from(bad) });
  await page.waitForFunction(() => document.getElementById('status').classList.contains('error'));
  assert.match(await page.textContent('#status'), /^bad\.toml: .*line \d+.*length/);
  assert.equal(await tomlOf(page), toml);
  await redrawn(page, () => page.setInputFiles('#file-input', join(root, 'examples', '6el-10m.yag')));
  assert.equal(await page.textContent('#status'), 'Opened 6el-10m.yag.');
  // dropped on the page
  const text = readFileSync(join(root, 'examples', '3el-20m-single.toml'), 'utf8');
  await redrawn(page, () => page.evaluate(t => {
    const data = new DataTransfer();
    data.items.add(new File([t], 'dropped.toml', { type: 'text/plain' }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, text));
  assert.equal(await page.textContent('#status'), 'Opened dropped.toml.');
  assert.equal(await page.inputValue('[data-key="label::"]'), '3-element 20 m Yagi, single feed');
  await page.close();
});

test('a second tab does not write over the first tab\'s working design', async () => {
  const first = await openStudio(browser);
  await loadExample(first, '3el-20m.toml');
  const second = await openStudio(browser, { fresh: false });
  await second.fill('[data-key="length:1:2"]', '70');
  await redrawn(second, () => second.press('[data-key="length:1:2"]', 'Enter'));
  const kept = await second.evaluate(() => localStorage.getItem('qyx-studio/working-design'));
  await first.waitForFunction(() => /Another tab/.test(document.body.innerText));
  await first.fill('[data-key="length:1:2"]', '71');
  await redrawn(first, () => first.press('[data-key="length:1:2"]', 'Enter'));
  assert.equal(await first.evaluate(() => localStorage.getItem('qyx-studio/working-design')), kept);
  await first.close();
  await second.close();
});

test('a design\'s warnings are listed in the reader\'s words and mark the fields they name', async () => {
  const page = await openStudio(browser);
  // band edges the wrong way round, and element 3 placed behind element 2
  const text = readFileSync(join(root, 'examples', '3el-20m-single.toml'), 'utf8')
    .replace('low = 14.0', 'low = 14.35').replace('high = 14.35', 'high = 14.0').replace('position = 270.528', 'position = 100');
  await redrawn(page, () => page.setInputFiles('#file-input', { name: 'odd.toml', mimeType: 'text/plain', buffer: Buffer.from(text) }));
  assert.equal(await page.textContent('#status'), 'Opened odd.toml (2 warnings, listed under the table).');
  const listed = await page.$$eval('#warning-list li', l => l.map(x => x.textContent));
  assert.equal(listed.length, 2);
  assert.match(listed[0], /low edge 14\.35 MHz lies above the high edge 14 MHz/);
  assert.match(listed[1], /^element 3: .*behind element 2/);
  assert.deepEqual(await page.$$eval('.warned', n => n.map(x => x.dataset.key)), ['low::', 'position:3:']);
  // put right, the warnings go
  await page.fill('[data-key="position:3:"]', '270.528');
  await redrawn(page, () => page.press('[data-key="position:3:"]', 'Enter'));
  assert.equal(await page.$$eval('#warning-list li', l => l.length), 1);
  assert.deepEqual(await page.$$eval('.warned', n => n.map(x => x.dataset.key)), ['low::']);
  await page.close();
});

test('a design matched by qyx-batch --match hairpin: the Smith and R/X charts show what the line sees', async () => {
  assert.ok(existsSync(batch), `QYX_BATCH_BINARY names the native qyx-batch (not found: ${batch})`);
  const dir = mkdtempSync(join(tmpdir(), 'qyx-studio-match-'));
  try {
    const file = join(dir, 'matched.toml');
    const made = spawnSync(batch, ['--match', 'hairpin', file, join(root, 'examples', '3el-20m-single.toml')]);
    assert.equal(made.status, 0, made.stderr.toString());
    const points = JSON.parse(spawnSync(batch, ['--json', file]).stdout.toString()).designs[0].points;
    const page = await openStudio(browser);
    await redrawn(page, () => page.setInputFiles('#file-input', file));
    assert.equal(await page.textContent('#status'), 'Opened matched.toml.');
    const xy = d => [...d.matchAll(/[ML](-?[\d.]+),(-?[\d.]+)/g)].map(m => [Number(m[1]), Number(m[2])]);

    // Smith chart on 50 ohms: each point where the line's reflection puts it, within the 0.01
    // the path's two decimals allow; the feed's lies elsewhere.
    const rim = await page.$eval('#chart-smith circle.axes', c => ['cx', 'cy', 'r'].map(k => Number(c.getAttribute(k))));
    const smith = xy(await page.getAttribute('#chart-smith path.trace[data-series="Working design"]', 'd'));
    const onChart = (r, x) => {
      const q = (r + 50) ** 2 + x ** 2;
      return [rim[0] + rim[2] * ((r - 50) * (r + 50) + x * x) / q, rim[1] - rim[2] * (x * (r + 50) - (r - 50) * x) / q];
    };
    assert.equal(smith.length, 19);
    points.forEach((p, n) => {
      const want = onChart(p.line_r_ohm, p.line_x_ohm);
      const feed = onChart(p.feed_r_ohm, p.feed_x_ohm);
      assert.ok(Math.hypot(smith[n][0] - want[0], smith[n][1] - want[1]) < 0.01, `point ${n + 1}: ${smith[n]} for ${want}`);
      assert.ok(Math.hypot(smith[n][0] - feed[0], smith[n][1] - feed[1]) > 5, `point ${n + 1} is not the feed's`);
    });

    // R/X chart: R and X share one axis, so every point's height is one line of its value, the
    // same for both (fitted on the ends of the R trace).
    const title = await page.textContent('#chart-rx');
    assert.match(title, /R \(solid\) and X \(dotted\) at the line/);
    const rPath = xy(await page.getAttribute('#chart-rx path.trace[data-series="Working design R"]', 'd'));
    const xPath = xy(await page.getAttribute('#chart-rx path.trace[data-series="Working design X"]', 'd'));
    const [r0, r18] = [points[0].line_r_ohm, points[18].line_r_ohm];
    const scale = (rPath[18][1] - rPath[0][1]) / (r18 - r0);
    const height = v => rPath[0][1] + (v - r0) * scale;
    points.forEach((p, n) => {
      assert.ok(Math.abs(rPath[n][1] - height(p.line_r_ohm)) < 0.02, `R at point ${n + 1}`);
      assert.ok(Math.abs(xPath[n][1] - height(p.line_x_ohm)) < 0.02, `X at point ${n + 1}`);
    });
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
