// Editing in the page: typing in the element table, dragging on the boom drawing, refusals at the
// field, undo and redo.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn, tomlOf, designOf } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const design = designOf;
const gainPath = page => page.getAttribute('#chart-gain path.trace[data-series="Working design"]', 'd');
const swrPath = page => page.getAttribute('#chart-swr path.trace[data-series="Working design"]', 'd');
const tableText = page => page.textContent('#band-table');

async function type(page, key, value) {
  const sel = `[data-key="${key}"]`;
  await page.fill(sel, value);
  await redrawn(page, () => page.press(sel, 'Enter'));
}

test('a new length typed in the table is taken as a float and every curve follows; undo and redo', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.toml');
  const before = { toml: await tomlOf(page), gain: await gainPath(page), swr: await swrPath(page), table: await tableText(page) };
  await type(page, 'length:4:4', '50.1');
  const d = await design(page);
  assert.equal(d.elements[3].tubes[3].length, 50.1);
  assert.equal(d.elements[3].tubes[2].length, 48);
  assert.notEqual(await gainPath(page), before.gain);
  assert.notEqual(await swrPath(page), before.swr);
  assert.notEqual(await tableText(page), before.table);
  assert.equal(await page.inputValue('[data-key="length:4:4"]'), '50.1');

  await redrawn(page, () => page.click('#undo'));
  assert.equal(await tomlOf(page), before.toml);
  assert.equal(await gainPath(page), before.gain);
  assert.equal(await page.inputValue('[data-key="length:4:4"]'), '54');
  await redrawn(page, () => page.keyboard.press('Control+Shift+Z'));
  assert.equal((await design(page)).elements[3].tubes[3].length, 50.1);
  await page.close();
});

// Screen x of each element's centre line and the design's positions give the drawing's scale,
// from which a drag of so many pixels must move the element by so many design units.
async function elementScreenX(page, i) {
  return page.evaluate(k => {
    const r = document.querySelector(`#boom [data-element="${k}"] .hit`).getBoundingClientRect();
    return { x: r.x + r.width / 2, top: r.y, bottom: r.y + r.height };
  }, i);
}

test('dragging an element along the boom moves it by the distance dragged, its neighbours stay', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.toml');
  const d0 = await design(page);
  const gain0 = await gainPath(page);
  // positions from the spacings 120, 80, 140, 140: 0, 120, 200, 340, 480 inches
  const e1 = await elementScreenX(page, 1), e5 = await elementScreenX(page, 5), e4 = await elementScreenX(page, 4);
  const pxPerInch = (e5.x - e1.x) / 480;
  const y = (e4.top + e4.bottom) / 2 - 10;
  await page.mouse.move(e4.x, y);
  await page.mouse.down();
  await page.mouse.move(e4.x + 15, y, { steps: 3 });
  await page.mouse.move(e4.x + 30, y, { steps: 3 });
  await redrawn(page, () => page.mouse.up());
  const d1 = await design(page);
  const moved = d1.elements[2].spacing - d0.elements[2].spacing;
  const expected = 30 / pxPerInch;
  assert.ok(Math.abs(moved - expected) < 0.02 * expected, `moved ${moved} in, dragged ${expected} in`);
  // element 5 stays where it was, to the rounding of the two single-precision spacings
  assert.ok(Math.abs(d1.elements[2].spacing + d1.elements[3].spacing - 280) < 1e-4);
  assert.deepEqual([d1.elements[0].spacing, d1.elements[1].spacing], [120, 80]);
  assert.notEqual(await gainPath(page), gain0);
  // the whole drag is one step of the history
  await redrawn(page, () => page.click('#undo'));
  assert.deepEqual(await design(page), d0);
  await page.close();
});

test('dragging a tip changes the outermost tube by the distance dragged; the arrow keys step', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m-single.toml');
  const d0 = await design(page);
  const e1 = await elementScreenX(page, 1), e3 = await elementScreenX(page, 3);
  const pxPerInch = (e3.x - e1.x) / 270.528;
  const tip = await page.evaluate(() => {
    const r = document.querySelector('#boom [data-element="2"] .tip').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.move(tip.x, tip.y);
  await page.mouse.down();
  await page.mouse.move(tip.x, tip.y - 20, { steps: 4 });
  await redrawn(page, () => page.mouse.up());
  const d1 = await design(page);
  const grown = d1.elements[1].tubes[0].length - 198;
  assert.ok(Math.abs(grown - 20 / pxPerInch) < 0.03 * (20 / pxPerInch), `grew ${grown} in for ${20 / pxPerInch}`);
  assert.equal(d1.elements[1].position, d0.elements[1].position);

  // keyboard: element 3 focused, right arrow moves it a step forward, Shift+up lengthens it ten
  // steps (at 14.175 MHz a thousandth of 832.65 in, in tenths of an inch: 0.8 in); its place, off
  // the 0.01 in grid in the file, moves by the step and no more
  await page.focus('#boom [data-element="3"]');
  await redrawn(page, () => page.keyboard.press('ArrowRight'));
  assert.equal((await design(page)).elements[2].position, Math.fround(270.528 + 0.8));
  await redrawn(page, () => page.keyboard.press('Shift+ArrowUp'));
  assert.equal((await design(page)).elements[2].tubes[0].length, Math.fround(194.3));
  await page.close();
});

test('a bad value shows its error at its field and changes nothing', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m-single.toml');
  const toml = await tomlOf(page);
  const table = await tableText(page);
  const cases = [
    ['length:2:1', 'abc', /number/],
    ['length:2:1', '-3', /./],
    ['diameter:1:1', '0', /./],
    ['low::', '1e999', /finite|number/],
    ['position:2:', '0', /same place|position/],   // element 1 is at 0
    ['driven::', '9', /./],                         // there are 3 elements
  ];
  for (const [key, value, message] of cases) {
    const sel = `[data-key="${key}"]`;
    await page.fill(sel, value);
    await page.press(sel, 'Enter');
    await page.waitForSelector(`${sel}[aria-invalid="true"]`);
    const note = await page.evaluate(s => {
      const input = document.querySelector(s);
      const n = document.getElementById(input.getAttribute('aria-describedby'));
      const a = input.getBoundingClientRect(), b = n.getBoundingClientRect();
      return { text: n.textContent, hidden: n.hidden, gap: Math.hypot(b.x - a.x, b.y - a.bottom) };
    }, sel);
    assert.equal(note.hidden, false, `${key} = ${value}`);
    assert.match(note.text, message, `${key} = ${value}`);
    assert.ok(note.gap < 40, `the error of ${key} is beside its field`);
    assert.equal(await page.inputValue(sel), value, 'the typed text stays to be corrected');
    assert.equal(await tomlOf(page), toml, `${key} = ${value} changed the design`);
    assert.equal(await tableText(page), table);
    // Escape puts the design's value back and clears the error
    await page.press(sel, 'Escape');
    assert.equal(await page.getAttribute(sel, 'aria-invalid'), null);
  }
  assert.equal(await page.isDisabled('#undo'), true, 'nothing was added to the history');
  // a label holds at most 50 characters: the field takes no more
  await page.fill('[data-key="label::"]', 'x'.repeat(51));
  assert.equal((await page.inputValue('[data-key="label::"]')).length, 50);
  await page.close();
});

test('the row buttons add and remove tubes and elements, each one step of the history', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '5el-20m.toml');
  const d0 = await design(page);
  await redrawn(page, () => page.click('#element-table tr[data-element="2"] [data-action="remove-tube"]'));
  let d = await design(page);
  // the outer tube's length goes to the one inside it: 48 + 72 in, the element as long as before
  assert.deepEqual(d.elements[1].tubes.map(t => t.length), [48, 48, 120]);
  await redrawn(page, () => page.click('#element-table tr[data-element="5"] [data-action="insert-ahead"]'));
  d = await design(page);
  assert.equal(d.elements.length, 6);
  // a new last element as far ahead of element 5 as element 4 is behind it: the spacing 140
  assert.equal(d.elements[4].spacing, 140);
  // removing element 1 of a phased design moves the pair (always elements 2 and 3): asked first
  await page.click('#element-table tr[data-element="1"] [data-action="remove-element"]');
  await page.waitForSelector('#ask[open]');
  await redrawn(page, () => page.click('#ask-yes'));
  d = await design(page);
  assert.equal(d.elements.length, 5);
  assert.equal(await page.$$eval('#boom [data-element]', e => e.length), 5);
  for (let i = 0; i < 3; i++) await redrawn(page, () => page.click('#undo'));
  assert.deepEqual(await design(page), d0);
  await page.close();
});
