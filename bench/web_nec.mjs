// NEC-2 in the page: how long nec2c takes in the page's worker on each
// example's stepped deck (19 frequencies and the far-field grid), against
// the deck's number of wire segments, the figure the page's "NEC-2 follows
// the design" option decides by. A benchmark, not a test: it prints figures
// and checks nothing.
//
//   scripts/web && node bench/web_nec.mjs [design.toml ...]
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { engineOn, repoRoot, start } from '../tests/web/harness.mjs';

const files = process.argv.length > 2 ? process.argv.slice(2)
  : readdirSync(join(repoRoot, 'examples')).filter((f) => f.endsWith('.toml')).map((f) => join(repoRoot, 'examples', f));
const { server, browser, stop } = await start();
try {
  const { page } = await engineOn(browser, server);
  for (const file of files) {
    const figures = await page.evaluate(async (text) => {
      const { design } = engine.read(text, 'bench.toml');
      const deck = engine.necDeck(design);
      const { deckSegments } = await import('/web/engine/nec.js');
      const segments = deckSegments(deck);
      const times = [];
      for (let run = 0; run < 2; ++run) {
        const t0 = performance.now();
        await runNec(deck);
        times.push(performance.now() - t0);
      }
      return { elements: design.elements.length, segments, times };
    }, readFileSync(file, 'utf8'));
    const best = Math.min(...figures.times) / 1000;
    console.log(`${file.replace(/^.*\//, '')}: ${figures.elements} elements, ${figures.segments} segments: ` +
                `${best.toFixed(2)} s (runs ${figures.times.map((t) => (t / 1000).toFixed(2)).join(', ')} s)`);
  }
} finally {
  await stop();
}
