// NEC-2 following the design: with the option on (the default for a deck nec2c runs in a few
// seconds), nec2c runs by itself once an edit settles, an edit ends the run in progress (its
// worker terminated), NEC's figures of an earlier design are never drawn as the current one's,
// and the figures drawn are native nec2c's for the design as it now is.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { repoRoot } from './harness.mjs';
import { openStudio, loadExample, redrawn, studioSession, tomlOf } from './studio-page.mjs';
import { printedPatterns } from './nec-printed.mjs';

const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(repoRoot, 'build', 'qyx-batch'));
const nec2c = process.env.QYX_NEC2C || 'nec2c';

const session = studioSession(before, after, 'qyx-studio-follow-', () => {});

function run(program, args, cwd) {
  const r = spawnSync(program, args, { cwd, maxBuffer: 64 << 20 });
  assert.equal(r.status, 0, `${program} ${args.join(' ')}: ${r.error ?? r.stderr}`);
  return r.stdout;
}

// Native nec2c's gain toward the front at each frequency, for the deck qyx-batch writes for `toml`.
function nativeGains(toml, stem) {
  const dir = session.scratch;
  writeFileSync(join(dir, `${stem}.toml`), toml);
  writeFileSync(join(dir, `${stem}.nec`), run(batch, ['--nec', '-', `${stem}.toml`], dir));
  run(nec2c, ['-i', `${stem}.nec`, '-o', `${stem}.out`], dir);
  return printedPatterns(readFileSync(join(dir, `${stem}.out`), 'latin1')).map(p => Math.fround(Number(p.get('90 0'))));
}

// The wire segments of the deck qyx-batch writes for an example: its GW cards' counts summed.
function exampleSegments(name) {
  const deck = run(batch, ['--nec', '-', name], join(repoRoot, 'examples')).toString('latin1');
  return deck.split('\n').filter(l => /^GW /.test(l)).reduce((n, l) => n + Number(l.split(/\s+/)[2]), 0);
}

// A page that keeps count of nec2c's workers: each one started, whether it posted its output and
// whether it was terminated; and of every redraw that drew a NEC-2 trace while the NEC figures
// held were not those of the design as it is now (swept as it is now).
async function countingStudio(necFollows = null) {
  const page = await openStudio(session.browser, { necFollows });
  await page.addInitScript(() => {
    const Original = Worker;
    window.necWorkers = [];
    window.Worker = class extends Original {
      constructor(...args) {
        super(...args);
        const record = { output: false, terminated: false };
        window.necWorkers.push(record);
        this.record = record;
        this.addEventListener('message', e => { if (e.data?.output !== undefined && !e.data.error) record.output = true; });
      }
      terminate() {
        this.record.terminated = true;
        super.terminate();
      }
    };
  });
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await page.evaluate(() => {
    window.staleDrawn = 0;
    document.addEventListener('studio-updated', () => {
      const s = window.qyxStudio;
      const drawn = document.querySelector('#chart-gain path.trace[data-series="NEC-2"]');
      if (drawn && s.nec?.key !== s.necKey()) window.staleDrawn += 1;
    });
  });
  return page;
}

const necDrawn = page => page.waitForFunction(() => document.querySelector('#chart-gain path.trace[data-series="NEC-2"]') &&
  /done/.test(document.getElementById('nec-status').textContent), null, { timeout: 180000 });
const workers = page => page.evaluate(() => window.necWorkers.map(w => ({ ...w })));

async function type(page, key, value) {
  const sel = `[data-key="${key}"]`;
  await page.fill(sel, value);
  await redrawn(page, () => page.press(sel, 'Enter'));
}

test('on a small beam NEC-2 follows by default: an edit takes the old curves away and nec2c\'s for the new design come by themselves', async () => {
  const page = await countingStudio();
  await loadExample(page, '3el-20m-single.toml');
  assert.equal(await page.isChecked('#nec-follow'), true);
  assert.match(await page.textContent('#nec-follow-note'), new RegExp(`^on for this design: ${exampleSegments('3el-20m-single.toml')} wire segments`));
  await necDrawn(page);
  assert.deepEqual(await page.evaluate(() => window.qyxStudio.nec.points.map(p => p.gainDbi)),
                   nativeGains(await tomlOf(page), 'before'));

  await type(page, 'length:1:1', '200');
  // at once, before any new run: no NEC-2 trace of the design as it was
  assert.equal(await page.$('#chart-gain path.trace[data-series="NEC-2"]'), null);
  await necDrawn(page);
  assert.deepEqual(await page.evaluate(() => window.qyxStudio.nec.points.map(p => p.gainDbi)),
                   nativeGains(await tomlOf(page), 'after'));
  // another band swept is another run: the curves of the band before go at once
  await page.fill('#sweep-low', '13.8');
  await page.fill('#sweep-high', '14.6');
  await redrawn(page, () => page.press('#sweep-high', 'Enter'));
  assert.equal(await page.$('#chart-gain path.trace[data-series="NEC-2"]'), null);
  await necDrawn(page);
  const edges = await page.evaluate(() => [window.qyxStudio.nec.points[0].mhz, window.qyxStudio.nec.points[18].mhz]);
  assert.ok(Math.abs(edges[0] - 13.8) < 5e-4 && Math.abs(edges[1] - 14.6) < 5e-4, `NEC-2 swept ${edges}`);
  assert.equal(await page.evaluate(() => window.staleDrawn), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an edit while nec2c runs ends that run\'s worker; only the design as it now is gets NEC\'s figures', async () => {
  const page = await countingStudio(true);
  await loadExample(page, '12el-2m.toml');
  // the run on the example, in progress
  await page.waitForFunction(() => !document.getElementById('nec-progress').hidden && window.necWorkers.length > 0, null, { timeout: 60000 });
  const started = (await workers(page)).length;
  await type(page, 'length:1:1', '14');
  const after = await workers(page);
  assert.deepEqual(after[started - 1], { output: false, terminated: true }, 'the run on the design as it was is ended');
  assert.equal(await page.$('#chart-gain path.trace[data-series="NEC-2"]'), null);
  await necDrawn(page);
  const key = await page.evaluate(() => window.qyxStudio.nec.key === window.qyxStudio.necKey());
  assert.equal(key, true);
  assert.equal((await workers(page)).length, started + 1, 'one run after the edit');
  assert.equal(await page.evaluate(() => window.staleDrawn), 0);
  await page.close();
});

test('a drag starts no run while it goes on, and one once it ends', async () => {
  const page = await countingStudio(true);
  await loadExample(page, '3el-20m-single.toml');
  await necDrawn(page);
  const before = (await workers(page)).length;
  const box = await page.evaluate(() => {
    const r = document.querySelector('#boom [data-element="3"] .hit').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 - 10 };
  });
  await page.mouse.move(box.x, box.y);
  await page.mouse.down();
  for (let k = 1; k <= 20; k++) await page.mouse.move(box.x - k, box.y);
  // the drag held still for longer than the edits' settling: still no run
  await page.waitForTimeout(1500);
  assert.equal((await workers(page)).length, before);
  await redrawn(page, () => page.mouse.up());
  await necDrawn(page);
  assert.equal((await workers(page)).length, before + 1);
  assert.equal(await page.evaluate(() => window.staleDrawn), 0);
  await page.close();
});

test('a beam too large for a few seconds is not followed by default; ticked, it runs at once, and the choice is kept', async () => {
  const page = await countingStudio();
  await loadExample(page, '35el-2m.toml');
  assert.equal(await page.isChecked('#nec-follow'), false);
  assert.match(await page.textContent('#nec-follow-note'), new RegExp(`^off for this design: ${exampleSegments('35el-2m.toml')} wire segments, more than the 500`));
  const before = (await workers(page)).length;
  await type(page, 'length:1:1', '14');
  await page.waitForTimeout(1500);
  assert.equal((await workers(page)).length, before, 'no run after an edit');
  await page.check('#nec-follow');
  await page.waitForFunction(n => window.necWorkers.length > n, before);
  assert.equal(await page.textContent('#nec-follow-note'), '');
  await page.click('#nec-cancel');
  await page.waitForFunction(() => /cancelled/.test(document.getElementById('nec-status').textContent));
  // unticked on a small beam, it stays so after a reload
  await loadExample(page, '3el-20m-single.toml');
  assert.equal(await page.isChecked('#nec-follow'), true);
  await page.uncheck('#nec-follow');
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.equal(await page.isChecked('#nec-follow'), false);
  await page.close();
});
