// QYX Studio opened from a local folder: web/index.html through a file:// URL, with no server,
// in chromium as a user's would be (no flag that lets a file:// page load modules or files). It
// runs the bundle scripts/web makes (studio.js), its engine's figures are qyx-batch's and
// "Check in NEC-2" runs nec2c in a worker started from a Blob; a folder without the bundle says
// how to make it. And the copy to hand on (web/dist/qyx-studio.zip), unpacked as a user would:
// its one file shows qyx-batch's figures for every example, from a folder and from a static
// host, and runs NEC-2 from the nec2c.js beside it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser, repoRoot, startServer } from './harness.mjs';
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

// ---- the copy to hand on ----

const archive = join(repoRoot, 'web', 'dist', 'qyx-studio.zip');
const exampleNames = readdirSync(examplesDir).filter(n => /\.(toml|yag)$/.test(n)).sort();

function bitsOf(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
}

// The archive unpacked by Info-ZIP's unzip into a folder of its own: the folder qyx-studio/ in it.
function unpacked(name) {
  const into = join(scratch, name);
  run('unzip', ['-q', archive, '-d', into], scratch);
  return join(into, 'qyx-studio');
}

// The page's figures of the example `name` against qyx-batch's: every point's float bits as
// `qyx-batch --json` gives them, and the sweep and band table as `qyx-batch --table` prints it.
async function sameFiguresAsBatch(page, name) {
  await loadExample(page, name);
  const web = await page.evaluate(() => window.qyxStudio.analysis.points.map(p => ({ failed: p.failed, bits: p.bits })));
  const points = JSON.parse(run(batch, ['--json', name]).toString('utf8')).designs[0].points;
  assert.equal(web.length, points.length, name);
  points.forEach((p, n) => {
    const at = `${name} point ${n + 1}`;
    assert.equal(web[n].failed, p.failed, at);
    assert.equal(web[n].bits.gain, bitsOf(p.gain_dbi), `${at} gain`);
    assert.equal(web[n].bits.fb, bitsOf(p.fb_db), `${at} F/B`);
    assert.equal(web[n].bits.fr, p.fr_db === null ? undefined : bitsOf(p.fr_db), `${at} F/R`);
    assert.equal(web[n].bits.zr, p.feed_r_ohm === null ? undefined : bitsOf(p.feed_r_ohm), `${at} feed R`);
    assert.equal(web[n].bits.zx, p.feed_x_ohm === null ? undefined : bitsOf(p.feed_x_ohm), `${at} feed X`);
  });
  assert.equal(await page.textContent('#band-table'), run(batch, ['--table', name]).toString('utf8'), `${name} table`);
}

// nec2c's gains toward the front, as native nec2c prints them for the deck qyx-batch writes.
function nativeNecGains(name) {
  writeFileSync(join(scratch, 'deck.nec'), run(batch, ['--nec', '-', name]));
  run(nec2c, ['-i', join(scratch, 'deck.nec'), '-o', join(scratch, 'deck.out')], scratch);
  return printedPatterns(readFileSync(join(scratch, 'deck.out'), 'latin1')).map(p => Math.fround(Number(p.get('90 0'))));
}

async function necRun(page) {
  await page.click('#nec-run');
  await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null, { timeout: 120000 });
  return page.textContent('#nec-status');
}

test('the archive to hand on holds the one page, nec2c beside it with its licence, and a README', () => {
  const listing = run('unzip', ['-Z1', archive], scratch).toString('utf8').split('\n').filter(Boolean).sort();
  assert.deepEqual(listing, ['qyx-studio/', 'qyx-studio/README.txt', 'qyx-studio/nec2c-COPYING',
    'qyx-studio/nec2c.js', 'qyx-studio/qyx-studio.html']);
  const folder = unpacked('listed');
  assert.deepEqual(readFileSync(join(folder, 'nec2c-COPYING')), readFileSync(join(repoRoot, 'web', 'engine', 'nec2c-COPYING')));
  assert.match(readFileSync(join(folder, 'nec2c-COPYING'), 'utf8'), /GNU GENERAL PUBLIC LICENSE/);
  // nec2c is in its own file only, never in the page
  const html = readFileSync(join(folder, 'qyx-studio.html'), 'utf8');
  assert.doesNotMatch(html, /createNec2c/);
  assert.match(readFileSync(join(folder, 'nec2c.js'), 'utf8'), /createNec2c/);
  assert.match(readFileSync(join(folder, 'README.txt'), 'utf8'), /qyx-studio\.html/);
});

test('the single file from file://, with no server: every example\'s figures are qyx-batch\'s, and nothing else is loaded', async () => {
  const folder = unpacked('every-example');
  const url = pathToFileURL(join(folder, 'qyx-studio.html')).href;
  const asked = [];
  const note = r => asked.push(r.url());
  chromium.context.on('request', note);
  const page = await openStudio({ context: chromium.context, url });
  for (const name of exampleNames) await sameFiguresAsBatch(page, name);
  assert.ok(exampleNames.length >= 10, `${exampleNames.length} examples`);
  chromium.context.off('request', note);
  // the page itself (opened, then reloaded with the storage cleared), and nothing else
  assert.deepEqual([...new Set(asked.filter(u => !/^(data|blob):/.test(u)))], [url], 'files asked for');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the single file from file:// holds both builds of the engine and takes the one the browser runs, each with qyx-batch\'s figures', async () => {
  const folder = unpacked('both-builds');
  const url = pathToFileURL(join(folder, 'qyx-studio.html')).href;
  for (const [simd, lanes] of [[true, 'simd128'], [false, 'scalar']]) {
    const page = await openStudio({ context: chromium.context, url });
    if (!simd) {
      // a browser without WebAssembly's SIMD: its validate refuses every SIMD instruction
      await page.addInitScript(() => {
        const validate = WebAssembly.validate;
        WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);
      });
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    }
    assert.equal(await page.evaluate(() => window.qyxStudio.engine.lanePath), lanes);
    await sameFiguresAsBatch(page, '35el-2m.toml');
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('the single file from file:// runs NEC-2 from the nec2c.js beside it, and says where it belongs when it is not', async () => {
  // unpacked where a user's stick may put it: a folder name with a space and a letter beyond ASCII
  const folder = unpacked('On the stick, Jürgen');
  const page = await openStudio({ context: chromium.context, url: pathToFileURL(join(folder, 'qyx-studio.html')).href });
  const name = '3el-20m-single.toml';
  await loadExample(page, name);
  assert.match(await necRun(page), /done/);
  assert.deepEqual(await page.evaluate(() => window.qyxStudio.nec.points.map(p => p.gainDbi)), nativeNecGains(name));
  assert.ok(await page.$('#chart-gain path.trace[data-series="NEC-2"]'), 'NEC-2 drawn');
  assert.deepEqual(page.errors, []);
  await page.close();

  rmSync(join(folder, 'nec2c.js'));
  const alone = await openStudio({ context: chromium.context, url: pathToFileURL(join(folder, 'qyx-studio.html')).href });
  assert.match(await necRun(alone), /NEC-2 failed: nec2c could not be started: nec2c\.js could not be loaded: it belongs in the same folder as qyx-studio\.html/);
  assert.equal(await alone.isEnabled('#nec-run'), true);
  // the rest of the page works without it
  await sameFiguresAsBatch(alone, '5el-20m.yag');
  await alone.close();
});

test('the single file on a static host: qyx-batch\'s figures, and NEC-2 from the nec2c.js beside it', async () => {
  const folder = unpacked('hosted');
  const server = await startServer(folder);
  try {
    const page = await openStudio({ context: chromium.context, url: server.url('qyx-studio.html') });
    await sameFiguresAsBatch(page, '6el-10m.toml');
    const name = '3el-20m-single.toml';
    await loadExample(page, name);
    assert.match(await necRun(page), /done/);
    assert.deepEqual(await page.evaluate(() => window.qyxStudio.nec.points.map(p => p.gainDbi)), nativeNecGains(name));
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await server.close();
  }
});
