// The boom's arrow keys step by about a thousandth of the wavelength at the band's centre, on the
// unit's grid; Shift gives ten steps, Alt or Ctrl a tenth of one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn, designOf } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// Worked by hand from the band's centre, c = 299 792 458 m/s:
// 70 cm, 430-440 MHz, mm: λ = 299.792458 / 435 m = 689.18 mm; a thousandth is 0.69 mm, rounded
//   to whole ten-grid steps (1 mm on the 0.1 mm grid): 1 mm; fine 0.1 mm; Shift 10 mm.
// 20 m, 14-14.35 MHz, in: λ = 299.792458 / 14.175 m = 21.149 m = 832.65 in; a thousandth is
//   0.833 in, in tenths of an inch (ten of the 0.01 in grid): 0.8 in; fine 0.08 in; Shift 8 in.
// Each row: the example, the element, its outer tube's length and its place as in the file, the
// keys pressed, and the length and place they give.
const cases = [
  ['20el-70cm-single.toml', 1, 166.1, 0, 'ArrowUp', 167.1, null],
  ['20el-70cm-single.toml', 1, 166.1, 0, 'Control+ArrowUp', 166.2, null],
  ['20el-70cm-single.toml', 1, 166.1, 0, 'Alt+ArrowDown', 166.0, null],
  ['20el-70cm-single.toml', 1, 166.1, 0, 'Shift+ArrowDown', 156.1, null],
  ['20el-70cm-single.toml', 2, null, 137.8, 'ArrowRight', null, 138.8],
  ['20el-70cm-single.toml', 2, null, 137.8, 'Control+ArrowLeft', null, 137.7],
  ['3el-20m-single.toml', 1, 207.36, 0, 'ArrowDown', 206.56, null],
  ['3el-20m-single.toml', 1, 207.36, 0, 'Alt+ArrowUp', 207.44, null],
  ['3el-20m-single.toml', 1, 207.36, 0, 'Shift+ArrowUp', 215.36, null],
  ['3el-20m-single.toml', 2, null, 125.46, 'ArrowRight', null, 126.26],
  ['3el-20m-single.toml', 2, null, 125.46, 'Control+ArrowRight', null, 125.54],
];

for (const [example, element, length, position, keys, lengthAfter, positionAfter] of cases) {
  test(`${keys} on element ${element} of ${example}`, async () => {
    const page = await openStudio(browser);
    await loadExample(page, example);
    const d0 = await designOf(page);
    const e0 = d0.elements[element - 1];
    const outer = e => e.tubes[e.tubes.length - 1].length;
    if (length !== null) assert.equal(outer(e0), length);
    assert.equal(e0.position, position);
    await page.focus(`#boom [data-element="${element}"]`);
    await redrawn(page, () => page.keyboard.press(keys));
    const e1 = (await designOf(page)).elements[element - 1];
    if (length !== null) assert.equal(outer(e1), Math.fround(lengthAfter), `length after ${keys}`);
    else assert.equal(outer(e1), outer(e0), `length after ${keys}`);
    assert.equal(e1.position, Math.fround(positionAfter ?? position), `place after ${keys}`);
    // and the table shows it as the short decimal on the grid
    const key = length !== null ? `length:${element}:${e1.tubes.length}` : `position:${element}:`;
    assert.equal(await page.inputValue(`[data-key="${key}"]`), String(lengthAfter ?? positionAfter));
    await page.close();
  });
}

// A tip dragged with Alt held moves a tenth as far as the pointer; let go of Alt and it follows
// the pointer again from there. The drawing's scale is read from two elements' places on screen.
test('a drag with Alt held lengthens by a tenth of the distance dragged', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m-single.toml');
  const xOf = k => page.evaluate(i => {
    const r = document.querySelector(`#boom [data-element="${i}"] .hit`).getBoundingClientRect();
    return r.x + r.width / 2;
  }, k);
  const pxPerInch = (await xOf(3) - await xOf(1)) / 270.528;
  const tip = await page.evaluate(() => {
    const r = document.querySelector('#boom [data-element="2"] .tip').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.move(tip.x, tip.y);
  await page.mouse.down();
  await page.keyboard.down('Alt');
  await page.mouse.move(tip.x, tip.y - 50, { steps: 5 });
  await page.keyboard.up('Alt');
  await page.mouse.move(tip.x, tip.y - 60, { steps: 2 });
  await redrawn(page, () => page.mouse.up());
  const grown = (await designOf(page)).elements[1].tubes[0].length - 198;
  // 50 px at a tenth and 10 px in full: 15 px of the drawing's scale
  const expected = 15 / pxPerInch;
  assert.ok(Math.abs(grown - expected) < 0.03 * expected + 0.01, `grew ${grown} in for ${expected}`);
  await page.close();
});
