// The match to the line in the page: a hairpin or a balun sized in the page gives, saved as TOML,
// exactly the bytes qyx-batch --match writes for the same request, and shows the lines it prints;
// sizing and removing are each one step of the history; a request that cannot be sized is shown
// at its field in qyx-batch's words and changes nothing; "Check in NEC-2" gives the SWR of the
// line through the hairpin that qyx-batch --match shows beside its sizing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, mkdtempSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { spawnSync } from 'node:child_process';
import { studioSession, loadExample, redrawn, tomlOf, root, downloadOf } from './studio-page.mjs';

let page;
let scratch;
studioSession(before, after, 'qyx-studio-match-', s => ({ page, scratch } = s));

const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(root, 'build', 'qyx-batch'));

// qyx-batch --match KIND OUT on the example itself, in a folder of its own: its status, what it
// prints, its words on stderr without the program's and the file's names, and the file written.
function nativeMatch(example, kind, { z0, wire, spacing } = {}) {
  const dir = mkdtempSync(join(scratch, 'native-'));
  // the page sizes on QYX's feed impedance, as --size-in qyx does
  const args = ['--match', kind, 'out.toml', '--size-in', 'qyx'];
  if (z0 !== undefined) args.push('--z0', z0);
  if (wire !== undefined) args.push('--hairpin-wire', wire, '--hairpin-spacing', spacing);
  const run = spawnSync(batch, [...args, join(root, 'examples', example)], { cwd: dir });
  const stderr = run.stderr.toString('utf8');
  return {
    status: run.status, stdout: run.stdout.toString('utf8'), stderr,
    words: stderr.trim().replace(/^qyx-batch: (--match \w+|[^:]+): /, ''),
    written: () => readFileSync(join(dir, 'out.toml')),
  };
}

async function download(selector) {
  const file = await downloadOf(page, selector);
  const path = join(scratch, `download-${file.suggestedFilename()}`);
  await file.saveAs(path);
  return readFileSync(path);
}

// The section's fields as a request gives them (the page's defaults where it gives none).
async function ask(kind, { z0 = '50', wire = '3mm', spacing = '25mm' } = {}) {
  await page.selectOption('#match-kind', kind);
  await page.fill('#match-z0', z0);
  if (kind === 'hairpin') {
    await page.fill('#match-wire', wire);
    await page.fill('#match-spacing', spacing);
  }
}

const shownFigures = () => page.evaluate(() => {
  const p = document.getElementById('match-figures');
  return p.hidden ? null : p.textContent;
});
const history = () => page.evaluate(() => window.qyxStudio.store.past.length);

// One of each: single-fed in mm (a hairpin onto 75 ohms, its wires as bare numbers in mm) and a
// phased pair in inches (qyx-batch's own wire and spacing), each also with the balun.
const kCases = [
  ['20el-70cm-single.toml', 'hairpin', { z0: '75', wire: '2', spacing: '20' }],
  ['20el-70cm-single.toml', 'balun', { z0: '50' }],
  ['5el-20m.toml', 'hairpin', {}],
  ['5el-20m.toml', 'balun', { z0: '75' }],
  ['3el-20m-single.toml', 'quarter-wave', {}],
];

test('sized in the page, the saved TOML and the figures are qyx-batch --match\'s; undo and redo are one step each', async () => {
  for (const [example, kind, request] of kCases) {
    const at = `${example} ${kind}`;
    await loadExample(page, example);
    const unmatched = await tomlOf(page);
    assert.equal(await shownFigures(), null, at);
    await ask(kind, request);
    await redrawn(page, () => page.click('#match-size'));

    const native = nativeMatch(example, kind, kind === 'hairpin' ? { wire: '3mm', spacing: '25mm', ...request } : request);
    assert.equal(native.status, 0, `${at}: ${native.stderr}`);
    const saved = await download('[data-save="toml"]');
    assert.deepEqual(saved, native.written(), at);
    assert.match(saved.toString('utf8'), new RegExp(`^\\[match\\]\\nkind = "${kind}"`, 'm'), at);
    // qyx-batch prints its heading, the sizing's lines, then nec2c's view beside them
    const figures = await shownFigures();
    const [heading, ...rest] = native.stdout.split('\n');
    assert.match(heading, / -> out\.toml$/, at);
    const printed = rest.join('\n');
    assert.ok(printed.startsWith(figures), `${at}: the page shows\n${figures}\nqyx-batch prints\n${printed}`);
    assert.match(printed.slice(figures.length), /^Sized on QYX's model, as asked[^\n]*\n(In nec2c|No nec2c)/, at);
    assert.match(figures, { hairpin: /from the feed to the short\n.*then sees/,
                            balun: /4:1 balun, stepping the feed up 4 times \(\d+\.\d\d ohms to the line's \d+\.00\): the line sees 4 times the feed/,
                            'quarter-wave': /Quarter-wave transformer: sqrt\(.*2 x RG-59 in parallel of 37\.5 ohms.*\n.*then sees/ }[kind], at);
    assert.match(await page.textContent('#match-state'), /sizes a match on QYX's feed impedance.*Check in NEC-2/, at);

    await redrawn(page, () => page.click('#undo'));
    assert.equal(await tomlOf(page), unmatched, `${at}: undo`);
    assert.equal(await shownFigures(), null, `${at}: undo`);
    assert.equal(await page.isDisabled('#match-remove'), true, `${at}: undo`);
    await redrawn(page, () => page.click('#redo'));
    assert.deepEqual(Buffer.from(await tomlOf(page)), native.written(), `${at}: redo`);
  }
  assert.deepEqual(page.errors, []);
});

test('Remove match takes the [match] away, keeps the driven element as cut, and is undone in one step', async () => {
  await loadExample(page, '5el-20m.toml');
  await ask('hairpin');
  await redrawn(page, () => page.click('#match-size'));
  const matched = await tomlOf(page);
  const steps = await history();
  await redrawn(page, () => page.click('#match-remove'));
  const removed = await tomlOf(page);
  assert.equal(await history(), steps + 1);
  // the same design without its table, the driven element still as cut
  const table = /\[match\]\n(?:[^\n[]+\n)*\n/;
  assert.match(matched, table);
  assert.equal(removed, matched.replace(table, ''));
  assert.match(await page.textContent('#match-state'), /no match/);
  await redrawn(page, () => page.click('#undo'));
  assert.equal(await tomlOf(page), matched);
  assert.deepEqual(page.errors, []);
});

test('a request that cannot be sized is shown at its field, in qyx-batch\'s words where it has them, and changes nothing', async () => {
  await loadExample(page, '20el-70cm-single.toml');
  const unmatched = await tomlOf(page);
  const steps = await history();
  // [field, request, qyx-batch's request or null where the page refuses it before sizing]
  const cases = [
    ['z0', ['hairpin', {}], ['hairpin', { wire: '3mm', spacing: '25mm' }]], // R 58.5 ohms above 50
    ['spacing', ['hairpin', { z0: '75', wire: '30mm', spacing: '25mm' }], ['hairpin', { z0: '75', wire: '30mm', spacing: '25mm' }]],
    ['wire', ['hairpin', { z0: '75', wire: '3 furlongs' }], null],
    ['spacing', ['hairpin', { z0: '75', spacing: '0' }], null],
    ['z0', ['balun', { z0: '-5' }], null],
    ['z0', ['balun', { z0: '' }], null],
  ];
  for (const [field, [kind, request], asNative] of cases) {
    const at = `${field} ${JSON.stringify(request)}`;
    await ask(kind, request);
    await page.click('#match-size');
    const shown = await page.evaluate(f => {
      const input = document.getElementById(`match-${f}`);
      const note = document.getElementById(input.getAttribute('aria-describedby'));
      return { invalid: input.getAttribute('aria-invalid'), note: note.hidden ? null : note.textContent };
    }, field);
    assert.equal(shown.invalid, 'true', at);
    assert.ok(shown.note, at);
    if (asNative) {
      const native = nativeMatch('20el-70cm-single.toml', ...asNative);
      assert.notEqual(native.status, 0, at);
      assert.equal(shown.note, native.words, at);
    }
    assert.equal(await tomlOf(page), unmatched, at);
    assert.equal(await history(), steps, at);
    assert.equal(await shownFigures(), null, at);
  }
  // the page offers no gamma; asked of the engine, it is refused at the kind in qyx-batch's words
  const gamma = await page.evaluate(() => {
    try {
      window.qyxStudio.engine.sizeMatch(window.qyxStudio.store.design, { kind: 'gamma' });
      return null;
    } catch (e) {
      return { name: e.name, field: e.field, message: e.message };
    }
  });
  const native = nativeMatch('20el-70cm-single.toml', 'gamma');
  assert.notEqual(native.status, 0);
  // qyx-batch names the match it could not size before its reason
  assert.deepEqual(gamma, { name: 'DesignError', field: 'match.kind', message: native.words.replace(/^no gamma match: /, '') });
  // a good request afterwards clears the marks
  await ask('balun');
  await redrawn(page, () => page.click('#match-size'));
  assert.equal(await page.evaluate(() => document.querySelectorAll('#match-section [aria-invalid]').length), 0);
  assert.deepEqual(page.errors, []);
});

test('the section\'s controls follow "Check in NEC-2" in Tab order; its SWR at the band centre is the line\'s through the hairpin, as qyx-batch gives it', async () => {
  await loadExample(page, '3el-20m-single.toml');
  await ask('hairpin');
  await redrawn(page, () => page.click('#match-size'));
  // the last of the NEC-2 section's controls (Cancel is disabled while nothing runs)
  await page.focus('#nec-follow');
  const order = [];
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(order, ['match-kind', 'match-z0', 'match-wire', 'match-spacing', 'match-size', 'match-remove']);

  await page.click('#nec-run');
  await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null, { timeout: 120000 });
  assert.match(await page.textContent('#nec-status'), /done/);
  // the band's middle point, 14.175 MHz, where qyx-batch shows nec2c's view of the matched design
  await redrawn(page, () => page.fill('#freq', '9'));
  const row = await page.$$eval('#point-figures tbody tr', rows => rows.map(r => [...r.children].map(c => c.textContent)))
    .then(rows => rows.find(r => r[0] === 'NEC-2'));
  const native = nativeMatch('3el-20m-single.toml', 'hairpin', { wire: '3mm', spacing: '25mm' });
  const beside = native.stdout.match(/^In nec2c \(stepped deck\) at ([\d.]+) MHz: .*through the match the line sees .* ohms, SWR ([\d.]+)$/m);
  assert.ok(beside, native.stdout);
  assert.equal(row[1], beside[1]);
  assert.equal(row.at(-1), beside[2]);
  assert.deepEqual(page.errors, []);
});

test('a design with a gamma match from qyx-batch: the page says its rod and capacitor, keeps its bytes, and its NEC-2 check sees the line through the rods', async () => {
  const dir = mkdtempSync(join(scratch, 'gamma-'));
  const file = join(dir, 'gamma.toml');
  const made = spawnSync(batch, ['--match', 'gamma', file, join(root, 'examples', '3el-20m-single.toml')]);
  assert.equal(made.status, 0, made.stderr.toString());
  const written = readFileSync(file);
  // the working design has changes from the tests before: the page asks first
  const count = await page.evaluate(() => window.qyxStudio.updates);
  await page.setInputFiles('#file-input', file);
  const asked = await page.waitForFunction(n => document.querySelector('#ask[open]') ? 'asked'
    : window.qyxStudio.updates > n ? 'loaded' : false, count);
  if (await asked.jsonValue() === 'asked') await redrawn(page, () => page.click('#ask-yes'));
  assert.match(await page.textContent('#status'), /^Opened gamma\.toml\./);
  assert.deepEqual(Buffer.from(await tomlOf(page)), written);
  // the file's own values, as the page reads them to four figures
  const value = key => Number(written.toString('utf8').match(new RegExp(`^${key} = ([\\d.]+)`, 'm'))[1]);
  const four = v => `${Number(v.toPrecision(4))} in`;
  const state = await page.textContent('#match-state');
  assert.ok(state.includes(`a gamma match onto a 50 Ω line, a ${four(value('rod_diameter'))} rod at ${four(value('rod_spacing'))} centres ` +
    `strapped ${four(value('rod_length'))} from the centre, ${value('capacitance')} pF in series`), state);
  assert.match(state, /with the rods in its deck/);
  // nec2c in the page, the rods and the capacitor in its deck: the line near 50 ohms at the band's middle
  await page.click('#nec-run');
  await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null, { timeout: 120000 });
  assert.match(await page.textContent('#nec-status'), /done/);
  await redrawn(page, () => page.fill('#freq', '9'));
  const row = await page.$$eval('#point-figures tbody tr', rows => rows.map(r => [...r.children].map(c => c.textContent)))
    .then(rows => rows.find(r => r[0] === 'NEC-2'));
  assert.ok(Number(row.at(-1)) <= 1.2, `the page's NEC-2 SWR at the centre: ${row}`);
  assert.deepEqual(page.errors, []);
});
