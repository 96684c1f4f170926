// QYX Studio opened from a local folder: web/index.html through a file:// URL, with no server,
// in chromium as a user's would be (no flag that lets a file:// page load modules or files). It
// runs the bundle scripts/web makes (studio.js), its engine's figures are qyx-batch's and
// "Check in NEC-2" runs nec2c in a worker started from a Blob; a folder without the bundle says
// how to make it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser, repoRoot } from './harness.mjs';
import { openStudio, loadExample } from './studio-page.mjs';
import { printedPatterns } from './nec-printed.mjs';

const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(repoRoot, 'build', 'qyx-batch'));
const nec2c = process.env.QYX_NEC2C || 'nec2c';
const examplesDir = join(repoRoot, 'examples');

let chromium;
let scratch;
before(async () => {
  chromium = await launchBrowser();
  scratch = mkdtempSync(join(tmpdir(), 'qyx-studio-local-'));
});
after(async () => {
  await chromium?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// The page of `folder` (web/ itself unless given) as openStudio opens it, by its file:// URL.
const studioIn = (folder = join(repoRoot, 'web')) =>
  ({ context: chromium.context, url: pathToFileURL(join(folder, 'index.html')).href });

function run(program, args, cwd = examplesDir) {
  const r = spawnSync(program, args, { cwd, maxBuffer: 64 << 20 });
  assert.equal(r.status, 0, `${program} ${args.join(' ')}: ${r.error ?? r.stderr}`);
  return r.stdout;
}

test('opened from a local folder: an example\'s figures are qyx-batch\'s, and Check in NEC-2 draws nec2c\'s', async () => {
  const name = '3el-20m-single.toml';
  const page = await openStudio(studioIn());
  assert.match(page.url(), /^file:\/\//);
  await loadExample(page, name);
  assert.equal(await page.textContent('#status'), `Opened ${name}.`);
  assert.equal(await page.textContent('#band-table'), run(batch, ['--table', name]).toString('utf8'));
  const gain = await page.getAttribute('#chart-gain path.trace[data-series="Working design"]', 'd');
  assert.equal((gain.match(/[ML]/g) ?? []).length, 19);

  // nec2c's gains toward the front, as native nec2c prints them for the deck qyx-batch writes
  writeFileSync(join(scratch, 'deck.nec'), run(batch, ['--nec', '-', name]));
  run(nec2c, ['-i', join(scratch, 'deck.nec'), '-o', join(scratch, 'deck.out')], scratch);
  const printed = printedPatterns(readFileSync(join(scratch, 'deck.out'), 'latin1'));
  await page.click('#nec-run');
  await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null, { timeout: 120000 });
  assert.match(await page.textContent('#nec-status'), /done/);
  const nec = await page.evaluate(() => window.qyxStudio.nec.points.map(p => p.gainDbi));
  assert.deepEqual(nec, printed.map(p => Math.fround(Number(p.get('90 0')))));
  for (const chart of ['#chart-gain', '#chart-swr', '#polar-e', '#polar-h']) {
    assert.ok(await page.$(`${chart} path.trace[data-series="NEC-2"]`), `NEC-2 in ${chart}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a local folder without the built scripts: the page says how to make them; without nec2c\'s, NEC-2 says so', async () => {
  // web/ as a clean checkout has it (no studio.js), and as one with the page built but nec2c's
  // script lost
  const bare = join(scratch, 'bare');
  const noNec = join(scratch, 'no-nec');
  const modules = join(repoRoot, 'web', 'node_modules');
  for (const folder of [bare, noNec]) {
    cpSync(join(repoRoot, 'web'), folder, { recursive: true, filter: (from) => !from.startsWith(modules) });
  }
  rmSync(join(bare, 'studio.js'));
  rmSync(join(noNec, 'engine', 'nec2c-local.js'));

  const page = await chromium.newPage();
  await page.goto(studioIn(bare).url);
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.match(await page.textContent('#status'), /no studio\.js.*run scripts\/web/);
  assert.equal(await page.isVisible('#status'), true);
  await page.close();

  const built = await openStudio(studioIn(noNec));
  await built.click('#nec-run');
  await built.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent));
  assert.match(await built.textContent('#nec-status'), /NEC-2 failed: nec2c could not be started: nec2c-local\.js could not be loaded/);
  assert.equal(await built.isEnabled('#nec-run'), true);
  await built.close();
});
