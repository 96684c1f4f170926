// How long QYX Studio takes to follow a drag: the 35-element example, one element dragged along
// the boom step by step; for each step the time the page spends re-analysing the design and
// redrawing every view (studio.lastUpdateMs, with its parts), and the time from the pointer
// event to that redraw's end (which adds the wait for the next frame), both measured in the page.
// With `between`, the patterns are shown at a frequency between two sweep points (144.9 MHz),
// which each redraw computes apart for them.
// Run after scripts/web:  node bench/web_drag.mjs [steps] [between]
import { launch, openStudio, loadExample, redrawn } from '../tests/web/studio-page.mjs';

const steps = Number(process.argv[2] ?? 200);
const between = process.argv[3] === 'between';
const browser = await launch();
const page = await openStudio(browser);
await loadExample(page, '35el-2m.toml');
if (between) {
  await page.fill('#freq-mhz', '144.9');
  await redrawn(page, () => page.press('#freq-mhz', 'Enter'));
}
// On the element's line at the boom, clear of its tips' grips: a drag along the boom.
const box = await page.evaluate(() => {
  const r = document.querySelector('#boom [data-element="18"] .hit').getBoundingClientRect();
  const at = { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  return { ...at, drag: document.elementFromPoint(at.x, at.y).closest('[data-drag]')?.dataset.drag };
});
if (box.drag !== 'move') throw new Error(`the pointer is on a ${box.drag} grip, not on element 18`);
await page.mouse.move(box.x, box.y);
await page.mouse.down();
const work = [], latency = [], parts = [];
for (let i = 1; i <= steps; i++) {
  const n = await page.evaluate(() => window.qyxStudio.updates);
  await page.mouse.move(box.x + (i % 20) - 10, box.y);
  await page.waitForFunction(k => window.qyxStudio.updates > k, n, { polling: 'raf' });
  const [ms, timings, late] = await page.evaluate(() => [window.qyxStudio.lastUpdateMs, window.qyxStudio.lastTimings, window.qyxStudio.lastLatencyMs]);
  latency.push(late);
  work.push(ms);
  parts.push(timings);
}
await page.mouse.up();
const stat = xs => {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(1)} ms, 95th percentile ${s[Math.floor(s.length * 0.95)].toFixed(1)} ms`;
};
console.log(`35-element drag, ${steps} steps${between ? ', the patterns between sweep points' : ''}`);
console.log(`  analysis and redraw of every view: ${stat(work)}`);
for (const part of Object.keys(parts[0])) console.log(`    ${part}: ${stat(parts.map(p => p[part]))}`);
console.log(`  pointer event to redrawn: ${stat(latency)}`);
await browser.close();
