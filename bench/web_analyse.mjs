// The page's engine in headless chromium: how long engine.analyse() takes
// on the 35-element example (the 19-point sweep with both patterns, the band
// table and the warnings, from the design object to the Analysis object),
// and the parts of it, as a designer dragging an element waits for it.
// A benchmark, not a test: it prints figures and checks nothing.
//
//   scripts/web && node bench/web_analyse.mjs [design.toml] [runs]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { engineOn, repoRoot, start } from '../tests/web/harness.mjs';

const file = process.argv[2] || join(repoRoot, 'examples', '35el-2m.toml');
const runs = Number(process.argv[3] || 200);
const { server, browser, stop } = await start();
try {
  const { page } = await engineOn(browser, server);
  const figures = await page.evaluate(({ text, runs }) => {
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
  }, { text: readFileSync(file, 'utf8'), runs });
  const ms = (x) => `${x.median.toFixed(2)} ms median, ${x.best.toFixed(2)} best, ${x.p90.toFixed(2)} 90th percentile`;
  console.log(`${file}: ${figures.elements} elements, ${runs} runs each, timer step ${figures.timerResolution} ms`);
  console.log(`engine.analyse (sweep, patterns, table):  ${ms(figures.analyse)}`);
  console.log(`engine.analyse without the patterns:       ${ms(figures.analyseNoPatterns)}`);
  console.log(`engine.check (read the TOML, the warnings): ${ms(figures.check)}`);
  console.log(`engine.toToml:                             ${ms(figures.toToml)}`);
  console.log(`engine.csv (a sweep and the rows):         ${ms(figures.csv)}`);
} finally {
  await stop();
}
