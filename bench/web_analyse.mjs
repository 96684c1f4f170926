// The page's engine in headless chromium: how long engine.analyse() takes
// on the 35-element example (the 19-point sweep with both patterns, the band
// table and the warnings, from the design object to the Analysis object),
// and the parts of it, as a designer dragging an element waits for it; on
// each build of the engine (the SIMD build the page loads where the browser
// runs it, and the scalar build), and against the native scalar sweep of the
// same design measured in the same run (qyx-bench's BM_Sweep/35/0, before and
// after the browser's runs), as a ratio.
// A benchmark, not a test: it prints figures and checks nothing.
//
//   scripts/web && cmake --build build --target qyx-bench
//   node bench/web_analyse.mjs [design.toml] [runs] [qyx-bench]
//
// The third argument defaults to build/qyx-bench; without it the ratio is
// left out.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { engineOn, repoRoot, start } from '../tests/web/harness.mjs';

const file = process.argv[2] || join(repoRoot, 'examples', '35el-2m.toml');
const runs = Number(process.argv[3] || 200);
const benchBinary = process.argv[4] || join(repoRoot, 'build', 'qyx-bench');

// The native scalar sweep of the 35-element example, the median of ten
// repetitions, in ms (wall clock, as the page's figures are).
function nativeSweepMs() {
  if (!existsSync(benchBinary)) return null;
  const run = spawnSync(benchBinary, [
    '--benchmark_filter=^BM_Sweep/35/0$', '--benchmark_repetitions=10',
    '--benchmark_report_aggregates_only=true', '--benchmark_format=json',
  ], { maxBuffer: 16 << 20 });
  if (run.status !== 0) return null;
  const median = JSON.parse(run.stdout.toString()).benchmarks.find((b) => b.aggregate_name === 'median');
  const scale = { ns: 1e-6, us: 1e-3, ms: 1 }[median.time_unit];
  return median.real_time * scale;
}

const nativeBefore = nativeSweepMs();
const { server, browser, stop } = await start();
const figures = {};
try {
  const { page } = await engineOn(browser, server);
  for (const build of ['simd', 'scalar']) {
    figures[build] = await page.evaluate(async ({ text, runs, build }) => {
      const engine = await window.engineModule.loadEngine(build);
      const { design } = engine.read(text, 'bench.toml');
      const time = (f) => {
        for (let i = 0; i < 20; ++i) f(i);  // warm up
        const t = [];
        for (let i = 0; i < runs; ++i) {
          const t0 = performance.now();
          f(i);
          t.push(performance.now() - t0);
        }
        t.sort((a, b) => a - b);
        return { median: t[t.length >> 1], best: t[0], p90: t[Math.floor(t.length * 0.9)] };
      };
      // A drag changes one length a little each time.
      const edited = (i) => {
        const d = structuredClone(design);
        d.elements[5].tubes[2].length += (i % 10) * 0.01;
        return d;
      };
      return {
        lanePath: engine.lanePath,
        analyse: time((i) => engine.analyse(edited(i))),
        analyseNoPatterns: time((i) => engine.analyse(edited(i), { levels: false })),
        check: time((i) => engine.check(edited(i))),
        toToml: time(() => engine.toToml(design)),
        csv: time(() => engine.csv(design, 50)),
        elements: design.elements.length,
        timerResolution: (() => {
          let a = performance.now();
          let b = a;
          while (b === a) b = performance.now();
          return b - a;
        })(),
      };
    }, { text: readFileSync(file, 'utf8'), runs, build });
  }
} finally {
  await stop();
}
const nativeAfter = nativeSweepMs();

const ms = (x) => `${x.median.toFixed(2)} ms median, ${x.best.toFixed(2)} best, ${x.p90.toFixed(2)} 90th percentile`;
const { elements, timerResolution } = figures.simd;
console.log(`${file}: ${elements} elements, ${runs} runs each, timer step ${timerResolution} ms`);
for (const build of ['simd', 'scalar']) {
  const f = figures[build];
  console.log(`${build} build (lane path ${f.lanePath}):`);
  console.log(`  engine.analyse (sweep, patterns, table):   ${ms(f.analyse)}`);
  console.log(`  engine.analyse without the patterns:       ${ms(f.analyseNoPatterns)}`);
  console.log(`  engine.check (read the TOML, the warnings): ${ms(f.check)}`);
  console.log(`  engine.toToml:                             ${ms(f.toToml)}`);
  console.log(`  engine.csv (a sweep and the rows):         ${ms(f.csv)}`);
}
if (nativeBefore !== null && nativeAfter !== null) {
  const native = (nativeBefore + nativeAfter) / 2;
  console.log(`native scalar sweep (BM_Sweep/35/0, median of 10): ${nativeBefore.toFixed(2)} ms before, ` +
    `${nativeAfter.toFixed(2)} ms after`);
  for (const build of ['simd', 'scalar']) {
    console.log(`  engine.analyse, ${build} build, over the native scalar sweep: ` +
      `${(figures[build].analyse.median / native).toFixed(2)} (median), ${(figures[build].analyse.best / native).toFixed(2)} (best)`);
  }
} else {
  console.log(`no native ratio: ${benchBinary} did not run (cmake --build build --target qyx-bench)`);
}
