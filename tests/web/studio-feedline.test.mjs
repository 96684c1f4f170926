// The line to the shack in the page: a cable and a length put on the design through the engine's
// reader give, saved as TOML, the bytes qyx-batch --convert writes for the same [feedline], and
// the page's table is qyx-batch --table's for it; the SWR chart draws the shack's SWR beside the
// feed's and the figures give it; applying and removing are one step of the history each; a length
// the reader refuses is shown at its field in the reader's words and changes nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { spawnSync } from 'node:child_process';
import { studioSession, loadExample, redrawn, tomlOf, root } from './studio-page.mjs';

let page;
let scratch;
studioSession(before, after, 'qyx-studio-feedline-', s => ({ page, scratch } = s));

const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(root, 'build', 'qyx-batch'));
const kExample = '3el-20m-single.toml';
const kLine = '\n[feedline]\ncable = "RG-213"\nlength = "30m"\n';

// qyx-batch on the example with `kLine` added, under the example's own name in a folder of its own.
function native(...args) {
  const dir = mkdtempSync(join(scratch, 'native-'));
  writeFileSync(join(dir, kExample), readFileSync(join(root, 'examples', kExample), 'utf8') + kLine);
  const run = spawnSync(batch, [...args, kExample], { cwd: dir });
  assert.equal(run.status, 0, run.stderr.toString('utf8'));
  return { stdout: run.stdout.toString('utf8'), file: name => readFileSync(join(dir, name), 'utf8') };
}

const history = () => page.evaluate(() => window.qyxStudio.store.past.length);
const swrTraces = () => page.evaluate(() =>
  [...document.querySelectorAll('#chart-swr path.trace')].map(p => p.getAttribute('stroke-dasharray')));

test('a line applied in the page is qyx-batch\'s [feedline], table and figures; undo and Remove line are one step', async () => {
  await loadExample(page, kExample);
  const bare = await tomlOf(page);
  const bareTraces = await swrTraces();
  assert.match(await page.textContent('#feedline-state'), /no line to the shack/);
  const steps = await history();
  await page.selectOption('#feedline-cable', 'RG-213');
  await page.fill('#feedline-length', '30m');
  await redrawn(page, () => page.click('#feedline-apply'));
  assert.equal(await history(), steps + 1);

  const converted = native('--convert', 'out.toml').file('out.toml');
  assert.equal(await tomlOf(page), converted);
  assert.match(converted, /\[feedline\]  # the coaxial line from the feed to the shack\ncable = "RG-213"\nlength = "30m"\n/);
  assert.equal(await page.textContent('#band-table'), native('--table').stdout);
  const pageCsv = await page.evaluate(() => window.qyxStudio.engine.csv(window.qyxStudio.store.design, 50));
  assert.equal(pageCsv, native('--csv').stdout);
  assert.match(await page.textContent('#feedline-state'), /30 m of RG-213 \(50 ohms, velocity factor 0\.66\)/);

  // The shack's SWR is one more trace of the SWR chart, dotted.
  const lined = await swrTraces();
  assert.equal(lined.length, bareTraces.length + 1);
  assert.ok(lined.includes('1 3'), JSON.stringify(lined));
  // The figures at the slider's frequency give the shack's SWR, and it is qyx-batch's.
  const heads = await page.$$eval('#point-figures thead th', ths => ths.map(t => t.textContent));
  assert.deepEqual(heads.slice(-2), ['line loss dB', 'shack SWR']);
  const cells = await page.$$eval('#point-figures tbody tr:first-child td', tds => tds.map(t => t.textContent));
  const mhz = cells[0];
  const csv = native('--csv').stdout.trim().split('\n');
  const names = csv[0].split(',');
  const row = csv.slice(1).map(r => r.split(',')).find(r => Number(r[names.indexOf('freq_mhz')]).toFixed(3) === mhz);
  assert.ok(row, `no CSV row at ${mhz} MHz`);
  assert.equal(cells.at(-1), Number(row[names.indexOf('shack_swr')]).toFixed(2));
  assert.equal(cells.at(-2), Number(row[names.indexOf('line_total_loss_db')]).toFixed(2));

  await redrawn(page, () => page.click('#undo'));
  assert.equal(await tomlOf(page), bare);
  assert.deepEqual(await swrTraces(), bareTraces);
  await redrawn(page, () => page.click('#redo'));
  assert.equal(await tomlOf(page), converted);
  await redrawn(page, () => page.click('#feedline-remove'));
  assert.equal(await tomlOf(page), bare);
  assert.equal(await page.isDisabled('#feedline-remove'), true);
  assert.deepEqual(page.errors, []);
});

test('a length the reader refuses is shown at its field in its words and changes nothing', async () => {
  await loadExample(page, kExample);
  const before = await tomlOf(page);
  const steps = await history();
  const cases = [
    ['3 furlongs', 'length must be a number of inches above 0, or a length with its unit such as "30m" or "100ft"'],
    ['0', 'length must be a number of inches above 0'],
    ['2000m', 'length must be at most 1000 metres in a real feedline'],
  ];
  await page.selectOption('#feedline-cable', 'LMR-400');
  for (const [typed, words] of cases) {
    await page.fill('#feedline-length', typed);
    await page.click('#feedline-apply');
    const shown = await page.evaluate(() => {
      const input = document.getElementById('feedline-length');
      const note = document.getElementById(input.getAttribute('aria-describedby'));
      return { invalid: input.getAttribute('aria-invalid'), note: note.hidden ? null : note.textContent };
    });
    assert.deepEqual(shown, { invalid: 'true', note: words }, typed);
    assert.equal(await tomlOf(page), before, typed);
    assert.equal(await history(), steps, typed);
  }
  assert.deepEqual(page.errors, []);
});
