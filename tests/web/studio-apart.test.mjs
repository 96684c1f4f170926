// QYX beside NEC-2 said truthfully: the page claims only what the accuracy guide measured and
// flags, beside the figures, where a NEC-2 run stands apart from QYX; a run that ends after the
// design changed says it is not drawn; nec2c running out of memory says so.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const necDone = page => page.waitForFunction(() => /done|failed|cancelled/.test(document.getElementById('nec-status').textContent), null, { timeout: 180000 });

test('the gain claim is the guide\'s, and a NEC-2 run apart by more than 0.5 dB is flagged beside the figures', async () => {
  const page = await openStudio(browser);
  assert.doesNotMatch(await page.textContent('#nec-section'), /within about 0\.2 dB/);
  // docs/accuracy.md: 12el-2m, stepped deck, mid band (point 10) QYX 13.62 dBi, NEC 10.63 dBi
  await loadExample(page, '12el-2m.toml');
  await page.click('#nec-run');
  await necDone(page);
  assert.match(await page.textContent('#nec-status'), /done/);
  assert.equal(await page.inputValue('#freq'), '9');
  assert.equal(await page.isVisible('#nec-apart'), true);
  const notes = await page.$$eval('#nec-apart-list li', l => l.map(x => x.textContent));
  const gain = notes.find(n => /^gain: /.test(n));
  assert.ok(gain, notes.join('; '));
  const [, dB, side] = gain.match(/^gain: QYX ([\d.]+) dB (above|below) NEC-2 at 145\.000 MHz/) ?? [];
  assert.equal(side, 'above', gain);
  assert.ok(Math.abs(Number(dB) - 2.99) <= 0.01, gain);
  const flagged = await page.$$eval('#point-figures tbody tr', rows => rows.filter(r => r.children[0].textContent === 'NEC-2')
    .flatMap(r => [...r.children].map((c, k) => c.classList.contains('apart') ? k : -1).filter(k => k >= 0)));
  assert.ok(flagged.includes(2), `the NEC-2 gain cell is flagged: ${flagged}`);
  // and across the band the largest differences, the guide's 3.06 dB of gain and 8.98 dB of F/B
  const across = (what) => {
    const note = notes.find(n => n.startsWith(`across the band, ${what}: `)) ?? '';
    return Number((note.match(/QYX up to ([\d.]+) dB above NEC-2/) ?? [])[1]);
  };
  assert.ok(Math.abs(across('gain') - 3.06) <= 0.01, notes.join('; '));
  assert.ok(Math.abs(across('F/B') - 8.98) <= 0.01, notes.join('; '));

  // the 3-element single-fed beam at 14.2 MHz: QYX 8.07, NEC 8.16 dBi (the guide): no gain flag
  await loadExample(page, '3el-20m-single.toml');
  await page.click('#nec-run');
  await necDone(page);
  await redrawn(page, () => page.fill('#freq', '11'));
  const quiet = await page.$$eval('#nec-apart-list li', l => l.map(x => x.textContent));
  assert.equal(quiet.filter(n => /^gain/.test(n)).length, 0, quiet.join('; '));
  await page.close();
});

test('a NEC-2 run that ends after an edit says its figures are not drawn', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '12el-2m.toml');
  await page.click('#nec-run');
  await page.waitForFunction(() => !document.getElementById('nec-progress').hidden);
  await page.fill('[data-key="length:1:1"]', '14');
  await redrawn(page, () => page.press('[data-key="length:1:1"]', 'Enter'));
  await necDone(page);
  const said = await page.textContent('#nec-status');
  assert.doesNotMatch(said, /are drawn/);
  assert.match(said, /changed/);
  assert.equal(await page.$('#chart-gain path.trace[data-series^="NEC-2"]'), null);
  await page.close();
});

test('nec2c out of WebAssembly memory: the run is refused with the cause, not a card echo', async () => {
  const page = await openStudio(browser);
  // one wire of 12000 segments: its interaction matrix, 12000 squared complex doubles (2.3 GB),
  // is more than a WebAssembly memory can hold
  const deck = 'CM one long wire\nCE\nGW 1 12000 0 0 -600 0 0 600 0.001\nGE 0\nEX 0 1 6000 0 1 0\nFR 0 1 0 0 14.2 0\nXQ\nEN\n';
  const message = await page.evaluate(async d => {
    const { runNec } = await import('/web/engine/nec.js');
    try { await runNec(d); return 'resolved'; } catch (e) { return e.message; }
  }, deck);
  assert.match(message, /memory/i);
  // nec2c's own words for the cause, not the last of the cards it echoed
  assert.match(message, /nec2c: A memory allocation request has failed/);
  assert.doesNotMatch(message, /\b(GW|EX|FR|XQ|EN)\b/);
  await page.close();
});
