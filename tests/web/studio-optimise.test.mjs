// The Optimise panel: qyx-opt in the page. For the same design, options and seed its result is
// byte for byte the TOML qyx-opt -o BEST.toml writes, without the NEC polish and with it, on a
// phased fixed-column example and a single-fed TOML one; its report is qyx-opt's; the start is
// pinned and Undo gives it back; Cancel keeps the best design so far and the page answers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openStudio, loadExample, designOf, root } from './studio-page.mjs';

const qyxOpt = process.env.QYX_OPT_BINARY ?? join(root, 'build', 'qyx-opt');

let browser;
let scratch;
before(async () => {
  browser = await launch();
  scratch = mkdtempSync(join(tmpdir(), 'qyx-studio-opt-'));
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// qyx-opt's result and report for `example` with `args`; exit 1 (goals not met) is a result too.
function command(example, args) {
  const out = join(scratch, `${example}-${args.join('')}.toml`.replace(/[^\w.-]/g, '_'));
  let report;
  try {
    report = execFileSync(qyxOpt, [join(root, 'examples', example), '-o', out, ...args], { encoding: 'utf8' });
  } catch (e) {
    if (e.status !== 1) throw e;
    report = e.stdout;
  }
  return { toml: readFileSync(out, 'utf8'), report };
}

// The panel's fields for qyx-opt's options as the table below gives them.
async function fill(page, { starts, evaluations, seed, nec, necRuns, fb }) {
  await page.fill('#opt-starts', String(starts));
  await page.fill('#opt-evaluations', String(evaluations));
  await page.fill('#opt-seed', String(seed));
  await page.fill('#opt-fb', fb === undefined ? '' : String(fb));
  await page.setChecked('#opt-nec', nec);
  if (nec) await page.fill('#opt-nec-runs', String(necRuns));
}

async function optimiseInPage(page) {
  await page.click('#opt-run');
  await page.waitForFunction(() => /Optimised|refused|changed/.test(document.getElementById('opt-status').textContent),
    null, { timeout: 600000 });
  assert.match(await page.textContent('#opt-status'), /Optimised/);
  return page.evaluate(() => window.qyxStudio.optimisePanel.last);
}

// The report but for its first line (the page's design has no file name to write to) and the
// seconds it took.
const reportBody = text => text.split('\n').slice(1).join('\n').replace(/runs, [\d.]+ s$/m, 'runs, T s');

const cases = [
  { example: '5el-20m.yag', starts: 2, evaluations: 60, seed: 7, nec: false, args: ['--no-nec'] },
  { example: '3el-20m-single.toml', starts: 3, evaluations: 50, seed: 11, nec: false, fb: 12, args: ['--no-nec', '--fb', '12'] },
  { example: '5el-20m.yag', starts: 2, evaluations: 60, seed: 7, nec: true, necRuns: 60, args: ['--nec-runs', '60'] },
  { example: '3el-20m-single.toml', starts: 3, evaluations: 50, seed: 11, nec: true, necRuns: 12, fb: 12, args: ['--nec-runs', '12', '--fb', '12'] },
];

for (const c of cases) {
  test(`${c.example}, ${c.nec ? `polished in NEC (${c.necRuns} nec2c runs)` : 'without NEC'}: the page's result is qyx-opt's, byte for byte`, async () => {
    const args = [...c.args, '--starts', String(c.starts), '--evaluations', String(c.evaluations), '--seed', String(c.seed)];
    const expected = command(c.example, args);
    const page = await openStudio(browser);
    await loadExample(page, c.example);
    const start = await designOf(page);
    await fill(page, c);
    const result = await optimiseInPage(page);
    assert.equal(result.toml, expected.toml);
    assert.equal(reportBody(result.report), reportBody(expected.report));
    assert.equal(await page.textContent('#opt-report'), result.report);
    // the result is the working design, the start a snapshot, and Undo gives the start back
    const applied = await page.evaluate(() => window.qyxStudio.engine.tomlText(window.qyxStudio.store.design));
    const fromResult = await page.evaluate(t => window.qyxStudio.engine.tomlText(window.qyxStudio.engine.read(t, 'x.toml').design), result.toml);
    assert.equal(applied, fromResult);
    assert.notDeepEqual(await designOf(page), start);
    const pinned = await page.evaluate(() => window.qyxStudio.snapshots.list.map(s => s.name));
    assert.deepEqual(pinned, ['Before optimising']);
    if (c.nec) {
      // a polished result is checked in NEC-2 at once: NEC's curves of it are drawn beside QYX's
      await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null, { timeout: 300000 });
      assert.match(await page.textContent('#nec-status'), /done/);
      assert.ok(await page.$('#chart-gain path.trace[data-series^="NEC-2"]'));
    }
    await page.click('#undo');
    assert.deepEqual(await designOf(page), start);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('Cancel during the search keeps the best design so far, and the page answers at once', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '12el-2m.yag');
  const start = await designOf(page);
  await fill(page, { starts: 8, evaluations: 1000000, seed: 1, nec: false });
  await page.click('#opt-run');
  // some hundreds of sweeps in, the search has found better than its start
  await page.waitForFunction(() => {
    const m = /: (\d+) sweeps, .*best: min gain/.exec(document.getElementById('opt-status').textContent);
    return m && Number(m[1]) >= 500;
  }, null, { timeout: 120000 });
  // the page answers while the optimiser searches: the frequency slider still redraws
  const before = await page.evaluate(() => window.qyxStudio.updates);
  await page.fill('#freq', '4');
  await page.waitForFunction(n => window.qyxStudio.updates > n, before);
  await page.click('#opt-cancel');
  await page.waitForFunction(() => /Optimised/.test(document.getElementById('opt-status').textContent));
  assert.match(await page.textContent('#opt-status'), /cancelled; the best design so far is applied/);
  const result = await page.evaluate(() => window.qyxStudio.optimisePanel.last);
  assert.equal(result.cancelled, true);
  // the design applied is the best the search had told, and better than the start in gain
  const applied = await page.evaluate(() => window.qyxStudio.engine.tomlText(window.qyxStudio.store.design));
  const told = await page.evaluate(t => window.qyxStudio.engine.tomlText(window.qyxStudio.engine.read(t, 'x.toml').design), result.toml);
  assert.equal(applied, told);
  const gains = await page.evaluate(() => {
    const s = window.qyxStudio;
    const min = d => Math.min(...s.engine.analyse(d, { levels: false }).points.map(p => p.gainDbi));
    return [min(s.snapshots.list[0].design), min(s.store.design)];
  });
  assert.ok(gains[1] > gains[0], `gain ${gains[1]} over the start's ${gains[0]}`);
  assert.equal(await page.isEnabled('#opt-run'), true);
  await page.click('#undo');
  assert.deepEqual(await designOf(page), start);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Cancel during the NEC polish ends it with its best so far, as qyx-opt interrupted does', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.yag');
  await fill(page, { starts: 2, evaluations: 60, seed: 7, nec: true, necRuns: 100000 });
  await page.click('#opt-run');
  await page.waitForFunction(() => /Polishing in NEC-2: \d+ sweeps, [1-9]\d* nec2c runs/.test(document.getElementById('opt-status').textContent),
    null, { timeout: 120000 });
  await page.click('#opt-cancel');
  await page.waitForFunction(() => /Optimised/.test(document.getElementById('opt-status').textContent), null, { timeout: 60000 });
  const result = await page.evaluate(() => window.qyxStudio.optimisePanel.last);
  assert.equal(result.interrupted, true);
  assert.match(result.report, /^Interrupted: /m);
  assert.match(result.report, /NEC polish interrupted|NEC check skipped/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('opened from a local folder, the page optimises and polishes to qyx-opt\'s bytes too', async () => {
  const c = cases[3];
  const expected = command(c.example, [...c.args, '--starts', String(c.starts), '--evaluations', String(c.evaluations), '--seed', String(c.seed)]);
  const page = await openStudio({ context: browser.context, url: pathToFileURL(join(root, 'web', 'index.html')).href });
  assert.match(page.url(), /^file:\/\//);
  await loadExample(page, c.example);
  await fill(page, c);
  const result = await optimiseInPage(page);
  assert.equal(result.toml, expected.toml);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('what qyx-opt refuses the page refuses, in its words, and the design stays as it was', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.yag');
  const start = await designOf(page);
  const refusals = [
    { args: ['--swr', '0.5'], set: () => page.fill('#opt-swr', '0.5') },
    { args: ['--step', '1furlong'], set: () => page.fill('#opt-step', '1furlong') },
    { args: ['--starts', '0'], set: () => page.fill('#opt-starts', '0') },
    { args: ['--boom', 'max', 'abc'], set: async () => { await page.selectOption('#opt-boom', 'max'); await page.fill('#opt-boom-max', 'abc'); } },
    { args: ['--freeze', '9'], set: () => page.fill('#opt-freeze', '9') },
    { args: ['--fb', 'nan'], set: () => page.fill('#opt-fb', 'nan') },
  ];
  for (const r of refusals) {
    const native = spawnSync(qyxOpt, [join(root, 'examples', '5el-20m.yag'), '-o', join(scratch, 'refused.toml'), '--no-nec', ...r.args], { encoding: 'utf8' });
    assert.equal(native.status, 2, r.args.join(' '));
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await page.setChecked('#opt-nec', false);
    await r.set();
    await page.click('#opt-run');
    await page.waitForFunction(() => /refused/.test(document.getElementById('opt-status').textContent));
    assert.equal(await page.textContent('#opt-status'), `The optimiser refused: ${native.stderr.trim().replace(/^qyx-opt: /, '')}`);
    assert.deepEqual(await designOf(page), start);
    assert.equal(await page.isEnabled('#opt-run'), true);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the polish runs nec2c in as many workers at once as the machine has cores to spare, and no more', async () => {
  const page = await browser.context.newPage();
  page.setDefaultTimeout(20000);
  // a machine of 3 cores: the page and the optimiser's worker keep one, nec2c gets 2
  await page.addInitScript(() => {
    Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', { get: () => 3 });
    const Base = window.Worker;
    const seen = { live: 0, most: 0, started: 0 };
    window.qyxNecWorkers = seen;
    window.Worker = class extends Base {
      constructor(url, options) {
        super(url, options);
        this.nec = /nec-worker\.js$/.test(String(url));
        if (this.nec) {
          seen.started += 1;
          seen.live += 1;
          seen.most = Math.max(seen.most, seen.live);
        }
      }
      terminate() {
        if (this.nec && !this.ended) seen.live -= 1;
        this.ended = true;
        super.terminate();
      }
    };
  });
  await page.goto(browser.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await loadExample(page, '3el-20m-single.toml');
  await fill(page, cases[3]);
  await page.click('#opt-run');
  await page.waitForFunction(() => /Optimised|refused/.test(document.getElementById('opt-status').textContent), null, { timeout: 300000 });
  const seen = await page.evaluate(() => ({ ...window.qyxNecWorkers }));
  // the two workers are kept for the whole polish (the NEC-2 check of the result after it starts one of its own)
  assert.equal(seen.most, 2);
  assert.ok(seen.started <= 3, `${seen.started} nec2c workers started`);
  await page.close();
});

test('a design edited while the optimiser runs is not replaced by its result', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.yag');
  // a search far longer than the test: Cancel ends it once the design is edited
  await fill(page, { starts: 8, evaluations: 1000000, seed: 1, nec: false });
  await page.click('#opt-run');
  await page.waitForFunction(() => /sweeps/.test(document.getElementById('opt-status').textContent), null, { timeout: 120000 });
  await page.fill('[data-key="length:1:1"]', '85');
  await page.press('[data-key="length:1:1"]', 'Enter');
  const edited = await designOf(page);
  assert.equal(edited.elements[0].tubes[0].length, 85);
  await page.click('#opt-cancel');
  await page.waitForFunction(() => /Done|Optimised|refused/.test(document.getElementById('opt-status').textContent));
  assert.match(await page.textContent('#opt-status'), /changed while the optimiser ran: its result is not applied/);
  assert.deepEqual(await designOf(page), edited);
  assert.deepEqual(await page.evaluate(() => window.qyxStudio.snapshots.list.length), 0);
  await page.close();
});
