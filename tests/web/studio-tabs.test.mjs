// Work that is neither in a file nor in the browser's storage is never lost without a word:
// another tab keeping the design is said until resolved, and closing such a tab asks first; with
// the storage full, a reload says which state it brings back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn, designOf } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const KEY = 'qyx-studio/working-design';

async function type(page, key, value) {
  await page.fill(`[data-key="${key}"]`, value);
  await redrawn(page, () => page.press(`[data-key="${key}"]`, 'Enter'));
}

// Whether closing the page asks first: the beforeunload dialog, dismissed so that it stays open.
async function closingAsks(page) {
  const asked = new Promise(resolve => {
    page.once('dialog', d => { resolve(d.type()); d.dismiss(); });
    setTimeout(() => resolve('no question'), 5000);
  });
  await page.close({ runBeforeUnload: true });
  return asked;
}

const otherTabWarning = page => page.getByText(/Another tab of QYX Studio now keeps the working design/).isVisible();

test('another tab\'s warning stays through this tab\'s edits, closing asks, and this tab can take the design back', async () => {
  const first = await openStudio(browser);
  await loadExample(first, '3el-20m.toml');
  const second = await openStudio(browser, { fresh: false });
  // a tab that opens on the kept design takes nothing over: the first tab's edit is still kept
  await type(first, 'length:1:2', '69');
  assert.equal(await first.evaluate(k => JSON.parse(localStorage.getItem(k)).design.elements[0].tubes[1].length, KEY), 69);
  assert.equal(await otherTabWarning(first), false);
  await second.reload();
  await second.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await type(second, 'length:1:2', '70');
  const kept = await second.evaluate(k => localStorage.getItem(k), KEY);
  await first.waitForFunction(() => /Another tab/.test(document.body.innerText));
  await type(first, 'length:1:2', '71');
  await type(first, 'length:1:3', '40');
  assert.equal(await otherTabWarning(first), true, 'the warning is still shown after two edits');
  assert.equal(await first.evaluate(k => localStorage.getItem(k), KEY), kept, 'the other tab\'s design is not written over');
  assert.equal(await closingAsks(first), 'beforeunload', 'closing a tab with work kept nowhere asks');
  assert.equal(first.isClosed(), false);

  // resolved here: this tab keeps its design again, and now the other tab is told
  await first.getByRole('button', { name: 'Keep this tab\'s design' }).click();
  assert.equal(await otherTabWarning(first), false);
  const stored = await first.evaluate(k => JSON.parse(localStorage.getItem(k)).design, KEY);
  assert.deepEqual(stored, await designOf(first));
  await second.waitForFunction(() => /Another tab/.test(document.body.innerText));
  await first.close();
  await second.close();
});

test('with the storage full, the page says so, closing asks, and a reload says it brings back an older state', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m.toml');
  await type(page, 'length:2:2', '62');
  const older = await designOf(page);
  // the browser's storage filled by another page of the same site
  await page.evaluate(() => {
    let n = 0;
    for (let size = 1 << 20; size >= 1; size = Math.floor(size / 4)) {
      const chunk = 'x'.repeat(size);
      try { for (;;) localStorage.setItem(`filler-${n++}`, chunk); } catch { /* full at this size */ }
    }
  });
  // a snapshot pinned and the label changed: neither can be kept
  await redrawn(page, () => page.click('#pin'));
  await type(page, 'label::', 'A longer label than the design had before it');
  assert.match(await page.textContent('#status'), /storage is full/);
  // the reload asks first, and goes on when told to
  const asked = [];
  page.on('dialog', d => { asked.push(d.type()); d.accept(); });
  await page.reload();
  assert.deepEqual(asked, ['beforeunload']);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.deepEqual(await designOf(page), older);
  const said = await page.textContent('#status');
  assert.doesNotMatch(said, /^The working design from your last visit is back\.$/);
  assert.match(said, /not the latest/);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});
