// The page's optimiser in headless chromium against qyx-opt on the same
// design and options: the wall time of each, qyx-opt with every core and
// with one thread (-j 1), and whether the page's result is qyx-opt's, byte
// for byte. The page's time runs from the design handed over to the result
// (the search's starts in workers side by side, the polish's nec2c runs in nec2c's workers,
// navigator.hardwareConcurrency - 1 at once). A benchmark, not a test: it
// prints figures.
//
//   scripts/web && cmake --build build && node bench/web_optimise.mjs [design] [qyx-opt options...]
//   e.g. node bench/web_optimise.mjs examples/5el-20m.yag --no-nec
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { repoRoot, start } from '../tests/web/harness.mjs';

const file = process.argv[2] || join(repoRoot, 'examples', '5el-20m.yag');
const args = process.argv.slice(3);
const qyxOpt = process.env.QYX_OPT_BINARY ?? join(repoRoot, 'build', 'qyx-opt');
const scratch = mkdtempSync(join(tmpdir(), 'qyx-bench-opt-'));

// The options as the page's worker takes them: each --name VALUE (or a flag) a line.
function lines(list) {
  const out = [];
  for (let k = 0; k < list.length; ++k) {
    const name = list[k].replace(/^--/, '');
    if (k + 1 < list.length && !list[k + 1].startsWith('--')) out.push(`${name}=${list[++k]}`);
    else out.push(`${name}=1`);
  }
  return out.join('\n');
}

function native(extra) {
  const out = join(scratch, 'best.toml');
  const t0 = performance.now();
  try {
    execFileSync(qyxOpt, [file, '-o', out, ...args, ...extra], { stdio: ['ignore', 'ignore', 'ignore'] });
  } catch (e) {
    if (e.status !== 1) throw e;
  }
  return { seconds: (performance.now() - t0) / 1000, toml: readFileSync(out, 'utf8') };
}

const { server, browser, stop } = await start();
try {
  const page = await browser.newPage();
  await page.goto(server.url('web/index.html'));
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  const bytes = [...readFileSync(file)];
  const got = await page.evaluate(async ({ bytes, name, options }) => {
    const engine = window.qyxStudio.engine;
    const { optimise, necWorkers } = await import('./engine/optimiser.js');
    const design = engine.read(new Uint8Array(bytes), name).design;
    const t0 = performance.now();
    const result = await optimise(engine.tomlText(design), options, { name });
    return { seconds: (performance.now() - t0) / 1000, toml: result.toml, necRuns: result.necRuns,
             evaluations: result.evaluations, workers: necWorkers() };
  }, { bytes, name: basename(file), options: lines(args) });
  const all = native([]);
  const one = native(['-j', '1']);
  console.log(`${basename(file)} ${args.join(' ')}: ${got.evaluations} QYX sweeps, ${got.necRuns} nec2c runs`);
  console.log(`  page (chromium, ${got.workers} workers for the starts, then for nec2c): ${got.seconds.toFixed(1)} s`);
  console.log(`  qyx-opt, every core (${cpus().length}):                 ${all.seconds.toFixed(1)} s`);
  console.log(`  qyx-opt -j 1:                                 ${one.seconds.toFixed(1)} s`);
  console.log(`  page / qyx-opt: ${(got.seconds / all.seconds).toFixed(1)} (every core), ${(got.seconds / one.seconds).toFixed(1)} (-j 1)`);
  console.log(`  the same bytes as qyx-opt: ${got.toml === all.toml && got.toml === one.toml ? 'yes' : 'NO'}`);
} finally {
  await stop();
  rmSync(scratch, { recursive: true, force: true });
}
