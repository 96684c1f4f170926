// What the page served asks for, as the server's own log of requests gives it: the engine's
// WebAssembly fetched as a file of its own and compiled as it streams in, nothing of it inline in
// the scripts, and nec2c's files asked for only when a NEC-2 check is.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, repoRoot, startServer } from './harness.mjs';
import { loadExample } from './studio-page.mjs';

const requests = [];
let server;
let chromium;
before(async () => {
  server = await startServer(repoRoot, { requests });
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

// A fresh page of the studio, served, with every WebAssembly compilation it starts recorded:
// which call, and for a streamed one the URL of the response it compiled.
async function servedPage() {
  const page = await chromium.newPage();
  page.setDefaultTimeout(30000);
  await page.addInitScript(() => {
    window.qyxCompiled = [];
    const streaming = WebAssembly.instantiateStreaming;
    WebAssembly.instantiateStreaming = async (source, imports) => {
      const response = await source;
      window.qyxCompiled.push({ how: 'streaming', url: response.url, type: response.headers.get('content-type') });
      return streaming.call(WebAssembly, response, imports);
    };
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = (what, imports) => {
      if (!(what instanceof WebAssembly.Module)) window.qyxCompiled.push({ how: 'bytes', size: what.byteLength });
      return instantiate.call(WebAssembly, what, imports);
    };
  });
  requests.length = 0;
  await page.goto(server.url('web/index.html'));
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  return page;
}

const paths = () => requests.map((r) => r.path);

test('served, the engine\'s WebAssembly is a file of its own, compiled as it streams in, of the one build the browser runs', async () => {
  const page = await servedPage();
  // chromium runs WebAssembly's SIMD and its exceptions: the SIMD build, its glue and its module
  // alone
  assert.equal(await page.evaluate(async () => (await import('/web/engine/engine.js')).engineBuild()), 'simd');
  const wasm = requests.filter((r) => r.path.endsWith('.wasm'));
  assert.deepEqual(wasm.map((r) => [r.path, r.status]), [['/web/engine/qyx-core-simd.wasm', 200]]);
  assert.deepEqual(paths().filter((p) => /qyx-core/.test(p)), ['/web/engine/qyx-core-simd.js', '/web/engine/qyx-core-simd.wasm']);
  // the module's own bytes, as the build wrote them
  assert.equal(wasm[0].bytes, readFileSync(join(repoRoot, 'web', 'engine', 'qyx-core-simd.wasm')).length);
  assert.deepEqual(await page.evaluate(() => window.qyxCompiled),
    [{ how: 'streaming', url: server.url('web/engine/qyx-core-simd.wasm'), type: 'application/wasm' }]);
  // no script served holds a module inline (emscripten's base64 form, or the bundle's)
  for (const path of paths().filter((p) => p.endsWith('.js'))) {
    const text = readFileSync(join(repoRoot, path), 'latin1');
    assert.doesNotMatch(text, /AGFzbQ/, `${path} holds a WebAssembly module`);
  }
  assert.ok(!paths().includes('/web/studio.js'), 'the served page runs its modules, not the bundle');
  // both builds without debug information: no names, no source map, no custom section at all
  for (const name of ['qyx-core-simd.wasm', 'qyx-core.wasm']) {
    const sections = await page.evaluate(async (url) => {
      const module = await WebAssembly.compile(await (await fetch(url)).arrayBuffer());
      return ['name', 'sourceMappingURL', 'external_debug_info', 'producers', 'target_features']
        .filter((section) => WebAssembly.Module.customSections(module, section).length > 0);
    }, server.url(`web/engine/${name}`));
    assert.deepEqual(sections, [], name);
  }
  // and the figures are the engine's: the table of the example it opens on
  assert.match(await page.textContent('#band-table'), /SWR <= 2/);
  assert.deepEqual(await page.evaluate(() => window.qyxStudio.analysis.points.length), 19);
  await page.close();
});

test('served to a browser without WebAssembly\'s SIMD, the page fetches and streams the scalar build alone', async () => {
  const page = await chromium.newPage();
  page.setDefaultTimeout(30000);
  await page.addInitScript(() => {
    const validate = WebAssembly.validate;
    WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);
  });
  requests.length = 0;
  await page.goto(server.url('web/index.html'));
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.deepEqual(paths().filter((p) => /qyx-core/.test(p)), ['/web/engine/qyx-core.js', '/web/engine/qyx-core.wasm']);
  assert.equal(await page.evaluate(() => window.qyxStudio.engine.lanePath), 'scalar');
  assert.match(await page.textContent('#band-table'), /SWR <= 2/);
  await page.close();
});

test('served, nec2c\'s files are asked for only when a NEC-2 check is, and then once', async () => {
  const page = await servedPage();
  await loadExample(page, '3el-20m-single.toml');
  const nec = (p) => /nec2c|nec-worker/.test(p);
  assert.deepEqual(paths().filter(nec), [], 'nec2c before any check');
  await page.click('#nec-run');
  await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null,
    { timeout: 120000 });
  assert.match(await page.textContent('#nec-status'), /done/);
  assert.deepEqual(paths().filter(nec).sort(), ['/web/engine/nec-worker.js', '/web/engine/nec2c.js']);
  await page.close();
});
