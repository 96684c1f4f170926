// The NEC-2 panel: nec2c runs in a worker on the working design's deck while the page stays
// responsive, its figures are drawn beside QYX's, and Cancel ends the run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const necTrace = (page, chart) => page.$(`${chart} path.trace[data-series^="NEC-2"]`);

test('Check in NEC-2 draws nec2c\'s gain, F/B and SWR beside QYX\'s; a change of design takes them away', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m-single.toml');
  await page.click('#nec-run');
  assert.equal(await page.isDisabled('#nec-cancel'), false);
  // the page answers while nec2c runs: the frequency slider still redraws
  await redrawn(page, () => page.fill('#freq', '3'));
  await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null, { timeout: 120000 });
  assert.match(await page.textContent('#nec-status'), /done/);
  assert.equal(await page.isHidden('#nec-progress'), true);
  for (const chart of ['#chart-gain', '#chart-fb', '#chart-swr', '#chart-rx', '#chart-smith']) {
    assert.ok(await necTrace(page, chart), `NEC-2 in ${chart}`);
  }
  // nec2c's gain at 14.2 MHz for this design is 8.16 dBi (README's comparison): the figures row
  await redrawn(page, () => page.fill('#freq', '11'));
  const row = await page.$$eval('#point-figures tbody tr', rows => rows.map(r => [...r.children].map(c => c.textContent)));
  const nec = row.find(r => r[0] === 'NEC-2');
  assert.equal(nec[1], '14.214');
  assert.ok(Math.abs(Number(nec[2]) - 8.16) < 0.05, `NEC gain ${nec[2]}`);

  await page.fill('[data-key="length:1:1"]', '208');
  await redrawn(page, () => page.press('[data-key="length:1:1"]', 'Enter'));
  assert.equal(await necTrace(page, '#chart-gain'), null);
  assert.match(await page.textContent('#nec-status'), /changed/);
  await page.close();
});

test('Cancel ends a run at once; nothing of it is drawn and it can run again', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '35el-2m.toml');
  await page.click('#nec-run');
  await page.waitForFunction(() => !document.getElementById('nec-progress').hidden);
  await page.click('#nec-cancel');
  await page.waitForFunction(() => /cancelled/.test(document.getElementById('nec-status').textContent));
  assert.equal(await page.isEnabled('#nec-run'), true);
  assert.equal(await page.isDisabled('#nec-cancel'), true);
  assert.equal(await necTrace(page, '#chart-gain'), null);
  await page.close();
});
