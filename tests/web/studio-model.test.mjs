// The model in the page: the choice beside the charts sweeps the design in the calibrated model,
// says so over the charts and the patterns, is saved with the design and undone as any edit.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn, tomlOf, designOf } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const gainPath = page => page.getAttribute('#chart-gain path.trace[data-series="Working design"]', 'd');

test('choosing the calibrated model: curves, captions, table and the saved design follow; undo', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '12el-2m.toml');
  const before = { gain: await gainPath(page), toml: await tomlOf(page), table: await page.textContent('#band-table') };
  assert.equal(await page.inputValue('#model'), 'specified');
  assert.equal(await page.textContent('#model-caption'), '');
  assert.doesNotMatch(before.toml, /\[analysis\]/);

  await redrawn(page, () => page.selectOption('#model', 'calibrated'));
  assert.deepEqual((await designOf(page)).analysis, { model: 'calibrated' });
  assert.equal(await page.textContent('#model-caption'), 'calibrated to NEC-2');
  assert.equal(await page.textContent('#pattern-model-caption'), 'calibrated to NEC-2');
  assert.equal(await page.textContent('#match-model-caption'), 'sized calibrated to NEC-2');
  assert.notEqual(await gainPath(page), before.gain);
  assert.match(await page.textContent('#band-table'), /figures calibrated to NEC-2/);
  assert.match(await tomlOf(page), /\[analysis\]\nmodel = "calibrated"/);

  await redrawn(page, () => page.click('#undo'));
  assert.equal(await page.inputValue('#model'), 'specified');
  assert.equal(await page.textContent('#model-caption'), '');
  assert.equal(await page.textContent('#match-model-caption'), '');
  assert.equal(await gainPath(page), before.gain);
  assert.equal(await tomlOf(page), before.toml);
  assert.equal(await page.textContent('#band-table'), before.table);
  await page.close();
});
