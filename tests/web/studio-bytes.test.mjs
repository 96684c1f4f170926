// A file picked or dropped is handed to the engine as its bytes, so that the page accepts,
// refuses and converts exactly what qyx-batch does (each case run through the real qyx-batch);
// two files dropped are not silently one; the page served from web/ alone asks for nothing it
// lacks; the Example menu follows the design after a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { spawnSync } from 'node:child_process';
import { startServer } from './harness.mjs';
import { studioSession, openStudio, loadExample, redrawn, root } from './studio-page.mjs';

let session;
studioSession(before, after, 'qyx-studio-bytes-', s => { session = s; });

const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(root, 'build', 'qyx-batch'));

function qyxBatch(args, cwd) {
  const r = spawnSync(batch, args, { cwd });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr.toString('utf8') };
}

// The files a builder may have: a TOML written in Latin-1, a .maa file with a Shift-JIS title, a
// TOML and a .maa file saved as UTF-16, a file far larger than any design.
function makeFiles(dir) {
  const single = readFileSync(join(root, 'examples', '3el-20m-single.toml'), 'utf8');
  writeFileSync(join(dir, 'latin1.toml'), Buffer.from(single.replace('3-element 20 m Yagi, single feed', 'Beam für 20 m, Café'), 'latin1'));
  copyFileSync(join(root, 'tests', 'formats', 'samples', '2el-10m-sjis.maa'), join(dir, 'sjis.maa'));
  writeFileSync(join(dir, 'utf16.toml'), Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(single, 'utf16le')]));
  const made = qyxBatch(['--convert', 'plain.maa', join(root, 'examples', '3el-20m-single.toml')], dir);
  assert.equal(made.status, 0, made.stderr);
  const maa = readFileSync(join(dir, 'plain.maa'), 'latin1');
  writeFileSync(join(dir, 'utf16.maa'), Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(maa, 'utf16le')]));
  writeFileSync(join(dir, 'large.toml'), Buffer.concat([Buffer.from(single), Buffer.alloc(1536 * 1024 + 7, 0xe9)]));
  return ['latin1.toml', 'sjis.maa', 'utf16.toml', 'utf16.maa', 'large.toml'];
}

async function savedToml(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('[data-save="toml"]')]);
  return Buffer.concat(await (await download.createReadStream()).toArray());
}

test('each file is accepted, refused and converted as qyx-batch does it', async () => {
  assert.ok(existsSync(batch), `QYX_BATCH_BINARY names the native qyx-batch (not found: ${batch})`);
  const { page, scratch } = session;
  for (const name of makeFiles(scratch)) {
    const native = qyxBatch(['--convert', `${name}.converted.toml`, name], scratch);
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.setInputFiles('#file-input', join(scratch, name));
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    const status = await page.textContent('#status');
    if (native.status === 0) {
      assert.equal(status, `Opened ${name}.`, name);
      assert.ok((await savedToml(page)).equals(readFileSync(join(scratch, `${name}.converted.toml`))),
                `${name}: the page's TOML is qyx-batch --convert's`);
    } else {
      assert.equal(status, native.stderr.trim().replace(/^qyx-batch: /, ''), name);
      assert.equal(await page.evaluate(() => document.getElementById('status').classList.contains('error')), true);
    }
  }
  // the cases cover both ways: the Shift-JIS title is converted, the others refused
  assert.equal(qyxBatch(['--table', 'sjis.maa'], scratch).status, 0);
  assert.notEqual(qyxBatch(['--table', 'latin1.toml'], scratch).status, 0);
});

test('two files dropped: the first opens and the page says the second was not', async () => {
  const { page } = session;
  const one = readFileSync(join(root, 'examples', '3el-20m-single.toml'), 'utf8');
  const two = readFileSync(join(root, 'examples', '6el-10m.toml'), 'utf8');
  await page.evaluate(() => { window.qyxStudio.store.dirty = false; });
  await redrawn(page, () => page.evaluate(([a, b]) => {
    const data = new DataTransfer();
    data.items.add(new File([a], 'one.toml', { type: 'text/plain' }));
    data.items.add(new File([b], 'two.toml', { type: 'text/plain' }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [one, two]));
  assert.equal(await page.inputValue('[data-key="label::"]'), '3-element 20 m Yagi, single feed');
  assert.match(await page.textContent('#status'), /^Opened one\.toml\. two\.toml was not opened/);
});

test('the Example menu shows the example the design came from after a reload, and none for a file', async () => {
  const page = await openStudio(session.browser);
  await loadExample(page, '6el-10m.yag');
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.equal(await page.inputValue('#example-select'), '6el-10m.yag');
  await redrawn(page, () => page.setInputFiles('#file-input', {
    name: 'mine.toml', mimeType: 'text/plain', buffer: readFileSync(join(root, 'examples', '3el-20m.toml')) }));
  assert.equal(await page.inputValue('#example-select'), '');
  await page.close();
});

test('served from web/ alone, the page loads with no request refused and links to nothing it lacks', async () => {
  const server = await startServer(join(root, 'web'));
  try {
    const page = await session.browser.context.newPage();
    const missing = [];
    page.on('response', r => { if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });
    page.on('requestfailed', r => missing.push(`failed ${r.url()}`));
    await page.goto(server.url('index.html'));
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await page.waitForLoadState('networkidle');
    const links = await page.$$eval('a[href]', a => a.map(x => x.href));
    for (const href of links) {
      assert.doesNotMatch(href, /\.md(#|$)/, `a link to Markdown: ${href}`);
      const r = await page.request.get(href);
      assert.equal(r.status(), 200, href);
    }
    assert.deepEqual(missing, []);
    // what the accuracy guide measured is in the page itself
    assert.match(await page.textContent('#accuracy'), /3 dB high on the 12-element 2 m beam/);
    await page.close();
  } finally {
    await server.close();
  }
});
