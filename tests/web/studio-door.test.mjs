// Every edit goes through the engine's check, whatever its source: a drag or a key that would
// take the design past what the reader takes stops at that limit, and the design shown, saved and
// kept is always one the engine analyses; a kept design the engine refuses is set aside, not
// opened. The boom's mounting may be chosen before its diameter; the feed follows its element.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn, designOf, tomlOf } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// In the page: whether the engine's reader takes `design` (null) or its refusal.
const refusalOf = (page, design) => page.evaluate(d => {
  try { window.qyxStudio.engine.check(d); return null; } catch (e) { return e.message; }
}, design);

// The page shows the analysis of the design it holds: its band table is the engine's table of it.
async function showsCurrent(page) {
  const [shown, own] = await page.evaluate(() => {
    const s = window.qyxStudio;
    return [document.getElementById('band-table').textContent, s.engine.table(s.store.design, s.z0, s.name)];
  });
  assert.equal(shown, own);
}

async function tipOf(page, element, which) {
  return page.evaluate(([k, w]) => {
    const tips = document.querySelectorAll(`#boom [data-element="${k}"] .tip-grip`);
    const r = tips[w === 'top' ? 0 : 1].getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  }, [element, which]);
}

async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await redrawn(page, () => page.mouse.up());
}

test('a tip dragged 800 px stops where the reader stops: the design stays one it takes, current, saved and undone', async () => {
  const page = await openStudio(browser, { viewport: { width: 1400, height: 2000 } });
  await loadExample(page, '5el-20m.toml');
  const d0 = await designOf(page);
  const tip = await tipOf(page, 1, 'bottom');
  await drag(page, tip, { x: tip.x, y: tip.y + 800 });
  const d1 = await designOf(page);
  assert.equal(await refusalOf(page, d1), null, 'the dragged design is one the reader takes');
  const outer = d1.elements[0].tubes[3].length;
  assert.ok(outer > d0.elements[0].tubes[3].length, `lengthened: ${outer}`);
  // it stopped at the limit: a little more, and the reader refuses it
  const beyond = structuredClone(d1);
  beyond.elements[0].tubes[3].length = outer + 0.05;
  assert.notEqual(await refusalOf(page, beyond), null, `stopped short of the limit at ${outer}`);
  await showsCurrent(page);
  assert.equal(await page.evaluate(() => document.getElementById('status').classList.contains('error')), false);
  // and says why it stopped, in the reader's words
  assert.match(await page.textContent('#status'), /^It stops at the limit: \S/);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('[data-save="toml"]')]);
  assert.equal(download.suggestedFilename(), '5el-20m.toml');
  await redrawn(page, () => page.click('#undo'));
  assert.deepEqual(await designOf(page), d0);
  await page.close();
});

test('a tip dragged across the boom shortens the element to its least and does not lengthen it again', async () => {
  const page = await openStudio(browser, { viewport: { width: 1400, height: 2000 } });
  await loadExample(page, '3el-20m-single.toml');
  const d0 = await designOf(page);
  const top = await tipOf(page, 2, 'top');
  const bottom = await tipOf(page, 2, 'bottom');
  // from the top tip to well below the bottom one
  await drag(page, top, { x: top.x, y: bottom.y + 60 });
  const tube = (await designOf(page)).elements[1].tubes[0];
  // one tube: the least an element can be is its own diameter on each side
  assert.equal(tube.length, d0.elements[1].tubes[0].diameter, `half length ${tube.length}`);
  await page.close();
});

test('keys stop at the limit too: Shift+ArrowRight 180 times on the last element', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.toml');
  const d0 = await designOf(page);
  await page.focus('#boom [data-element="5"]');
  for (let k = 0; k < 180; k++) await page.keyboard.press('Shift+ArrowRight');
  await page.waitForFunction(() => !window.qyxStudio.store.dragStart);
  const d1 = await designOf(page);
  assert.equal(await refusalOf(page, d1), null);
  const spacing = d1.elements[3].spacing;
  assert.ok(spacing > d0.elements[3].spacing, `moved: ${spacing}`);
  const beyond = structuredClone(d1);
  beyond.elements[3].spacing = spacing + 5;
  assert.notEqual(await refusalOf(page, beyond), null, `the key stopped short of the limit at ${spacing}`);
  await showsCurrent(page);
  await page.close();
});

test('a kept design the engine refuses is not opened: the page says why and it can be downloaded to put right', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.toml');
  const bad = await designOf(page);
  bad.elements[0].tubes[3].length = 2150;
  const why = await refusalOf(page, bad);
  assert.notEqual(why, null);
  await page.evaluate(d => localStorage.setItem('qyx-studio/working-design',
    JSON.stringify({ version: 1, design: d, name: 'mine.toml', dirty: true, z0: 50, snapshots: [] })), bad);
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.equal(await refusalOf(page, await designOf(page)), null, 'the working design is one the engine takes');
  await showsCurrent(page);
  assert.equal(await page.isVisible('#recover'), true);
  const said = await page.textContent('#recover');
  assert.match(said, /cannot be opened/);
  assert.ok(said.includes(why.replace(/^.*?line \d+(, column \d+)?: /, '')), `${said} names ${why}`);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#recover-download')]);
  assert.equal(download.suggestedFilename(), 'mine-refused.toml');
  const text = await (await download.createReadStream()).toArray().then(b => Buffer.concat(b).toString('utf8'));
  assert.match(text, /length = 2150\n/);
  // still there after another reload, until the user forgets it
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  assert.equal(await page.isVisible('#recover'), true);
  await page.close();
});

test('the boom mounting chosen before its diameter waits for it, and the diameter typed then keeps it', async () => {
  const page = await openStudio(browser);
  for (const order of ['mounting first', 'diameter first']) {
    await loadExample(page, '3el-20m-single.toml');
    const mounting = '[data-key="boom.mounting::"]', diameter = '[data-key="boom.diameter::"]';
    if (order === 'mounting first') {
      await page.selectOption(mounting, 'insulated');
      assert.equal(await page.getAttribute(mounting, 'aria-invalid'), null, 'the choice is not refused');
      assert.equal(await page.inputValue(mounting), 'insulated');
      // another field typed meanwhile does not give the choice up
      await page.fill('[data-key="length:1:1"]', '208');
      await redrawn(page, () => page.press('[data-key="length:1:1"]', 'Enter'));
      assert.equal(await page.inputValue(mounting), 'insulated');
      await page.fill(diameter, '1.5');
      await redrawn(page, () => page.press(diameter, 'Enter'));
    } else {
      await page.fill(diameter, '1.5');
      await redrawn(page, () => page.press(diameter, 'Enter'));
      await redrawn(page, () => page.selectOption(mounting, 'insulated'));
    }
    assert.deepEqual((await designOf(page)).boom, { mounting: 'insulated', diameter: 1.5 }, order);
    assert.equal(await page.inputValue(mounting), 'insulated', order);
    assert.match(await page.textContent('#cut-sheet'), /insulated/i, order);
  }
  await page.close();
});

test('the feed follows the element it was on; where the phased pair would move, the page asks', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m-single.toml');
  const before = await designOf(page);
  assert.equal(before.feed.element, 2);
  await redrawn(page, () => page.click('#element-table tr[data-element="1"] [data-action="insert-ahead"]'));
  let d = await designOf(page);
  assert.equal(d.elements.length, 4);
  assert.equal(d.feed.element, 3, 'the driven element is now element 3');
  assert.deepEqual(d.elements[2].tubes, before.elements[1].tubes);
  assert.deepEqual(await page.$$eval('#boom .element.driven', g => g.map(x => x.dataset.element)), ['3']);
  await redrawn(page, () => page.click('#element-table tr[data-element="1"] [data-action="remove-element"]'));
  assert.equal((await designOf(page)).feed.element, 2);

  // phased: elements 2 and 3 are the pair whatever is done; inserting ahead of element 1, or
  // removing element 2, asks, and "Leave it" changes nothing
  await loadExample(page, '5el-20m.toml');
  const toml = await tomlOf(page);
  for (const [row, action] of [['1', 'insert-ahead'], ['2', 'insert-ahead'], ['1', 'remove-element'], ['3', 'remove-element']]) {
    await page.click(`#element-table tr[data-element="${row}"] [data-action="${action}"]`);
    await page.waitForSelector('#ask[open]');
    assert.match(await page.textContent('#ask-text'), /phased pair/, `${action} ${row}`);
    await page.click('#ask-no');
    assert.equal(await tomlOf(page), toml, `${action} ${row}`);
  }
  // ahead of element 3 the pair stays: no question
  await redrawn(page, () => page.click('#element-table tr[data-element="3"] [data-action="insert-ahead"]'));
  assert.equal((await designOf(page)).elements.length, 6);
  await page.close();
});

test('a sign typed is the engine\'s to refuse; Z0 and dragged lengths are shown and saved as short decimals', async () => {
  const page = await openStudio(browser, { viewport: { width: 1400, height: 2000 } });
  await loadExample(page, '3el-20m-single.toml');
  for (const [key, value, message] of [['length:2:1', '-3', /^length must be .*above 0/], ['diameter:1:1', '-1', /^diameter must be .*above 0/]]) {
    const sel = `[data-key="${key}"]`;
    await page.fill(sel, value);
    await page.press(sel, 'Enter');
    await page.waitForSelector(`${sel}[aria-invalid="true"]`);
    const note = await page.evaluate(s => document.getElementById(document.querySelector(s).getAttribute('aria-describedby')).textContent, sel);
    assert.match(note, message, `${key} = ${value}`);
    await page.press(sel, 'Escape');
  }
  await page.fill('#z0', '52.3');
  await redrawn(page, () => page.press('#z0', 'Enter'));
  assert.match(await page.textContent('#swr-band'), /^SWR ≤ 2 on 52\.3 Ω: /);

  // in millimetres, a tip dragged gives a length on the tenth of a millimetre, and the file says so
  await redrawn(page, () => page.selectOption('[data-key="units::"]', 'mm'));
  const tip = await tipOf(page, 2, 'top');
  await drag(page, tip, { x: tip.x, y: tip.y - 37 });
  const shown = await page.inputValue('[data-key="length:2:1"]');
  assert.match(shown, /^\d+(\.\d)?$/, `shown ${shown}`);
  assert.notEqual(shown, '5029.2');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('[data-save="toml"]')]);
  const text = await (await download.createReadStream()).toArray().then(b => Buffer.concat(b).toString('utf8'));
  // the saved file, in the design's millimetres, holds that decimal and no float's noise
  assert.ok(text.includes(`{ diameter = 25.4, length = ${shown} }`), `no length of ${shown} mm in\n${text}`);
  await page.close();
});

test('a band given high edge first: the 2:1 band is from its lower to its higher frequency', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m-single.toml');
  await page.fill('[data-key="low::"]', '14.35');
  await redrawn(page, () => page.press('[data-key="low::"]', 'Enter'));
  await page.fill('[data-key="high::"]', '14');
  await redrawn(page, () => page.press('[data-key="high::"]', 'Enter'));
  const said = await page.textContent('#swr-band');
  const m = said.match(/: ([\d.]+) to ([\d.]+) MHz, (-?[\d.]+) MHz wide/);
  assert.ok(m, said);
  const [lo, hi, width] = m.slice(1).map(Number);
  assert.ok(lo < hi && width > 0, said);
  assert.ok(Math.abs(hi - lo - width) < 0.0015, said);
  await page.close();
});
