// The boom and the cut sheet in the page: the mounting and the boom's diameter set at their
// fields, undone like any edit and saved in the TOML; the cut sheet shown and its CSV downloaded
// exactly as qyx-batch --cut-sheet gives them for the saved design; a boom too thick for the
// published correction refused at its field.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { spawnSync } from 'node:child_process';
import { boomAcross } from './boom-size.mjs';
import { studioSession, loadExample, redrawn, tomlOf, designOf, root, downloadOf } from './studio-page.mjs';

let page;
let scratch;
studioSession(before, after, 'qyx-studio-cut-', s => ({ page, scratch } = s));

const examples = readdirSync(join(root, 'examples')).filter(n => /\.(toml|yag)$/.test(n)).sort();
const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(root, 'build', 'qyx-batch'));

function qyxBatch(args, cwd) {
  const run = spawnSync(batch, args, { cwd });
  return { stdout: run.stdout, stderr: run.stderr.toString('utf8'), status: run.status };
}

async function download(selector) {
  const file = await downloadOf(page, selector);
  const path = join(scratch, `download-${file.suggestedFilename()}`);
  await file.saveAs(path);
  return { name: file.suggestedFilename(), bytes: readFileSync(path) };
}

// The design as the page saves it, written where qyx-batch reads it under the name the page's
// outputs give it; qyx-batch's cut sheet and CSV of it.
async function nativeOfSaved(dir) {
  const saved = await download('[data-save="toml"]');
  const name = (await designOf(page)).fileName ?? 'design.toml';
  writeFileSync(join(dir, name), saved.bytes);
  const text = qyxBatch(['--cut-sheet', name], dir);
  assert.equal(text.status, 0, text.stderr);
  return { toml: saved.bytes.toString('utf8'), text: text.stdout, csv: qyxBatch(['--cut-sheet', '--csv', name], dir).stdout };
}

async function setField(key, value) {
  const sel = `[data-key="${key}"]`;
  if (key === 'boom.mounting::') {
    await redrawn(page, () => page.selectOption(sel, value));
  } else {
    await page.fill(sel, value);
    await redrawn(page, () => page.press(sel, 'Enter'));
  }
}

// Each element's full length as cut and its boom correction, from the cut sheet's CSV (one row
// per tube, so each element's first row).
function cutsOf(csv) {
  const [head, ...rows] = csv.toString('utf8').trim().split('\n').map(l => l.split(','));
  const col = k => head.indexOf(k);
  const seen = new Map();
  for (const r of rows) {
    if (!seen.has(r[col('element')])) {
      seen.set(r[col('element')], { full: Number(r[col('full_length')]), correction: r[col('boom_correction')] });
    }
  }
  return [...seen.values()];
}

test('every example, a boom set in the page: the cut sheet and its CSV are qyx-batch\'s for the saved design', async () => {
  for (const [n, name] of examples.entries()) {
    await loadExample(page, name);
    const dir = mkdtempSync(join(scratch, 'every-'));
    const mounting = n % 2 ? 'bonded' : 'insulated';
    const { band, units } = await designOf(page);
    await setField('boom.diameter::', String(boomAcross(band, units, 0.02)));
    await setField('boom.mounting::', mounting);
    const native = await nativeOfSaved(dir);
    assert.match(native.toml, new RegExp(`^mounting = "${mounting}"$`, 'm'), name);
    assert.equal(await page.textContent('#cut-sheet'), native.text.toString('utf8'), name);
    const csv = await download('#cut-csv');
    assert.equal(csv.name, `${name.replace(/\.\w+$/, '')}-cut-sheet.csv`);
    assert.deepEqual(csv.bytes, native.csv, `${name} CSV`);
  }
  assert.deepEqual(page.errors, []);
});

test('the mounting set in the page adds the correction once (insulated) or twice (bonded); undo takes it back', async () => {
  await loadExample(page, '12el-2m.toml');
  const dir = mkdtempSync(join(scratch, 'mounting-'));
  const toml0 = await tomlOf(page);
  const note = () => page.evaluate(() => { const p = document.getElementById('free-space-note'); return p.hidden ? null : p.textContent; });
  assert.equal(await note(), null);
  // 144 to 146 MHz: a 1 in boom is 0.012 wavelength, well inside the correction's range.
  await setField('boom.diameter::', '1');
  const none = await nativeOfSaved(dir);
  assert.match(none.toml, /^\[boom\][^\n]*\ndiameter = 1\nmounting = "none"$/m);
  assert.equal(await note(), null);
  const cuts = { none: cutsOf(none.csv) };
  for (const [mounting, times] of [['insulated', 'once'], ['bonded', 'twice']]) {
    await setField('boom.mounting::', mounting);
    const native = await nativeOfSaved(dir);
    assert.equal(await page.textContent('#cut-sheet'), native.text.toString('utf8'), mounting);
    assert.match(await note(), new RegExp(`free space.*${times}`), mounting);
    cuts[mounting] = cutsOf(native.csv);
  }
  assert.equal(cuts.none.length, 12);
  // C as qyx-batch gives it for the insulated boom; the lengths are written as floats, so each
  // difference holds to a few of their last places (a float's step near 40 in is 4e-6 in).
  const c = Number(cuts.insulated[0].correction);
  assert.ok(c > 0.1 && c < 1, `the correction of a 1 in boom at 2 m: ${c} in`);
  const near = (a, b) => Math.abs(a - b) < 2e-5;
  cuts.none.forEach((free, i) => {
    const at = `element ${i + 1}`;
    assert.equal(free.correction, '', at);
    assert.ok(near(Number(cuts.insulated[i].correction), c), `${at} insulated: ${cuts.insulated[i].correction}`);
    assert.ok(near(cuts.insulated[i].full - free.full, c), `${at} insulated: ${cuts.insulated[i].full} from ${free.full}`);
    // elements 2 and 3, the phased pair, are fed: split at their centres, they are cut insulated
    const bonded = i === 1 || i === 2 ? 1 : 2;
    assert.ok(near(Number(cuts.bonded[i].correction), bonded * c), `${at} bonded: ${cuts.bonded[i].correction}`);
    assert.ok(near(cuts.bonded[i].full - free.full, bonded * c), `${at} bonded: ${cuts.bonded[i].full} from ${free.full}`);
  });
  // a fixed-column file leaves the boom out, so saving one does not count as saved
  await setField('boom.mounting::', 'insulated');
  await download('[data-save="yag"]');
  assert.match(await page.textContent('#status'), /no place for the boom mounting/);
  assert.equal(await page.evaluate(() => window.qyxStudio.store.dirty), true);
  // the boom's diameter follows the units: 1 in is 25.4 mm
  await redrawn(page, () => page.selectOption('[data-key="units::"]', 'mm'));
  assert.equal(await page.inputValue('[data-key="boom.diameter::"]'), '25.4');
  await redrawn(page, () => page.click('#undo'));
  assert.equal(await page.inputValue('[data-key="boom.diameter::"]'), '1');
  // each step is one step of the history: back to no boom at all, the TOML as it was
  for (const back of ['bonded', 'insulated', 'none']) {
    await redrawn(page, () => page.click('#undo'));
    assert.equal(await page.inputValue('[data-key="boom.mounting::"]'), back);
  }
  await redrawn(page, () => page.click('#undo'));
  assert.equal(await tomlOf(page), toml0);
  assert.equal(await page.inputValue('[data-key="boom.diameter::"]'), '');
  assert.deepEqual(page.errors, []);
});

test('a boom the correction does not cover, or of no width, is refused at its field and changes nothing', async () => {
  await loadExample(page, '12el-2m.toml');
  await setField('boom.diameter::', '1');
  await setField('boom.mounting::', 'insulated');
  const before = { toml: await tomlOf(page), sheet: await page.textContent('#cut-sheet') };
  const dir = mkdtempSync(join(scratch, 'thick-'));
  // 8 in is 0.098 wavelength at 145 MHz; the published correction holds below 0.055.
  for (const [value, what] of [['8', 'too thick'], ['0', 'no width']]) {
    const sel = '[data-key="boom.diameter::"]';
    await page.fill(sel, value);
    await page.press(sel, 'Enter');
    const shown = await page.evaluate(s => {
      const input = document.querySelector(s);
      return { invalid: input.getAttribute('aria-invalid'), note: document.getElementById(input.getAttribute('aria-describedby')).textContent };
    }, sel);
    // qyx-batch's words for the same boom, without its file name and place in the file
    writeFileSync(join(dir, 'b.toml'), before.toml.replace(/^diameter = 1$/m, `diameter = ${value}`));
    const native = qyxBatch(['--cut-sheet', 'b.toml'], dir);
    assert.notEqual(native.status, 0, what);
    const words = native.stderr.trim().replace(/^qyx-batch: b\.toml: (no cut sheet: |line \d+, column \d+: )?/, '');
    assert.equal(shown.invalid, 'true', what);
    assert.equal(shown.note, words, what);
    assert.equal(await tomlOf(page), before.toml, what);
    assert.equal(await page.textContent('#cut-sheet'), before.sheet, what);
    await page.press(sel, 'Escape');
    assert.equal(await page.inputValue(sel), '1');
  }
  assert.deepEqual(page.errors, []);
});

test('the trial beam in the page: its sheet drills from the boom\'s rear end, halves its fed element, and its save keeps the boom\'s ends and the gap', async () => {
  const name = '7el-70cm-bonded.toml';
  await loadExample(page, name);
  const dir = mkdtempSync(join(scratch, 'trial-'));
  const shown = await page.textContent('#cut-sheet');
  // What qyx-batch prints for the example file itself, under the name the page gives it.
  writeFileSync(join(dir, name), readFileSync(join(root, 'examples', name)));
  assert.equal(shown, qyxBatch(['--cut-sheet', name], dir).stdout.toString('utf8'));
  assert.match(shown, /^Element 1 30\.0 mm from the rear end, element 7 30\.0 mm from the front end, 760\.0 mm apart$/m);
  assert.match(shown, /^ {7}2 {6}170\.0 {8}336\.0 {9}5\.4 {3}168\.0 {5}1 {7}6\.0 {5}163\.0 {2}insulated$/m);
  assert.match(shown, /fed: two halves of 163\.0 mm, each from the gap to the tip, with 10\.0 mm between them/);
  const { toml } = await nativeOfSaved(mkdtempSync(join(scratch, 'saved-')));
  for (const line of [/^gap = 10 /m, /^rear_overhang = 30 /m, /^front_overhang = 30 /m]) assert.match(toml, line);
  assert.deepEqual(page.errors, []);
});

test('a drag with the cut sheet scrolled out of view: the sheet catches up as it comes into view and when the drag ends', async () => {
  await loadExample(page, '35el-2m.toml');
  const sheetText = () => page.evaluate(() => document.getElementById('cut-sheet').textContent);
  const current = () => page.evaluate(() => window.qyxStudio.engine.cutSheet(window.qyxStudio.store.design));
  await page.evaluate(() => window.scrollTo(0, 0));
  assert.ok(await page.evaluate(() => document.getElementById('cut-sheet').getBoundingClientRect().top > window.innerHeight),
    'the cut sheet lies below the window');
  const before = await sheetText();
  assert.equal(before, await current());

  // on the element's line at the boom, clear of its tips' grips: a drag along the boom
  const box = await page.evaluate(() => {
    const r = document.querySelector('#boom [data-element="18"] .hit').getBoundingClientRect();
    const at = { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    return { ...at, drag: document.elementFromPoint(at.x, at.y).closest('[data-drag]')?.dataset.drag };
  });
  assert.equal(box.drag, 'move');
  const step = async (dx) => {
    const n = await page.evaluate(() => window.qyxStudio.updates);
    await page.mouse.move(box.x + dx, box.y);
    await page.waitForFunction(k => window.qyxStudio.updates > k, n, { polling: 'raf' });
  };
  await page.mouse.move(box.x, box.y);
  await page.mouse.down();
  for (const dx of [4, 8, 12]) await step(dx);
  assert.ok(await page.evaluate(() => !!window.qyxStudio.store.dragStart), 'the drag is under way');
  // Out of view the drag's previews leave the sheet as it was...
  assert.equal(await sheetText(), before);
  // ...and in view it shows the element where the drag has it.
  await page.evaluate(() => document.getElementById('cut-sheet').scrollIntoView());
  await page.waitForFunction(() => document.getElementById('cut-sheet').textContent ===
    window.qyxStudio.engine.cutSheet(window.qyxStudio.store.design));
  assert.notEqual(await sheetText(), before);

  // Out of view again: an observer made after the page's own hears of it after the page does.
  await page.evaluate(() => new Promise((done) => {
    window.scrollTo(0, 0);
    const watch = new IntersectionObserver((entries) => {
      if (!entries[entries.length - 1].isIntersecting) { watch.disconnect(); done(); }
    });
    watch.observe(document.getElementById('cut-sheet'));
  }));
  const during = await sheetText();
  for (const dx of [16, 20]) await step(dx);
  assert.equal(await sheetText(), during);
  await redrawn(page, () => page.mouse.up());
  assert.equal(await sheetText(), await current());
  assert.notEqual(await sheetText(), during);
});
