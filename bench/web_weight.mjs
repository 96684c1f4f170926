// The page's weight: every byte QYX Studio is served before its first figure is drawn (a fresh
// browser profile, nothing cached, uncompressed, as the test server sends it: each request and
// its size), then what a NEC-2 check adds, and the size of the page to hand on (the single file
// and its archive in web/dist/, where scripts/web has made them). A benchmark, not a test: it
// prints figures and checks nothing.
//
//   scripts/web && node bench/web_weight.mjs
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, start } from '../tests/web/harness.mjs';

const requests = [];
const { server, browser, stop } = await start({ requests });
const kB = (n) => `${(n / 1000).toFixed(1)} kB`;
const list = (rows) => {
  for (const r of rows) console.log(`  ${String(r.bytes).padStart(9)}  ${r.status}  ${r.path}`);
  const total = rows.reduce((sum, r) => sum + r.bytes, 0);
  console.log(`  ${String(total).padStart(9)}  total, ${rows.length} requests (${kB(total)})`);
};
try {
  const page = await browser.newPage();
  await page.goto(server.url('web/index.html'));
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', null, { timeout: 60000 });
  const first = requests.splice(0);
  console.log('Served, before the first figure:');
  list(first);
  await page.click('#nec-run');
  await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null,
    { timeout: 300000 });
  console.log('Check in NEC-2, after it:');
  list(requests.splice(0));
  await page.close();
} finally {
  await stop();
}
for (const name of ['qyx-studio.html', 'nec2c.js', 'qyx-studio.zip']) {
  const path = name.endsWith('.zip') ? join(repoRoot, 'web', 'dist', name) : join(repoRoot, 'web', 'dist', 'qyx-studio', name);
  if (existsSync(path)) console.log(`${String(statSync(path).size).padStart(9)}  ${path.slice(repoRoot.length + 1)}`);
}
