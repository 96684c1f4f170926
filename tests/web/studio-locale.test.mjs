// Numbers as the user's language writes them, and refusals in the page's words: in a language
// that writes a decimal comma the fields show "12,5" and take it as 12.5; in one that does not,
// "12,5" is refused with how to write it; a refusal never names a kind of file the user did not
// choose.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn, designOf } from './studio-page.mjs';

let german;
let english;
before(async () => {
  german = await launch({ locale: 'de-DE' });
  english = await launch({ locale: 'en-US' });
});
after(async () => {
  await german?.close();
  await english?.close();
});

const value = (page, key) => page.inputValue(`[data-key="${key}"]`);
const noteOf = (page, sel) => page.$eval(sel, n => document.getElementById(n.getAttribute('aria-describedby')).textContent);

async function type(page, key, text) {
  const sel = `[data-key="${key}"]`;
  await page.fill(sel, text);
  await redrawn(page, () => page.press(sel, 'Enter'));
}

test('in German the fields show decimal commas and take "50,1" as 50.1, and "50.2" too', async () => {
  const page = await openStudio(german);
  assert.equal(await page.evaluate(() => navigator.language), 'de-DE');
  await loadExample(page, '5el-20m.toml');
  // element 1: tubes of 1.25, 1.125, 1 and 0.875 in; the band 14 to 14.35 MHz
  assert.deepEqual(await Promise.all(['diameter:1:1', 'diameter:1:2', 'diameter:1:4', 'high::'].map(k => value(page, k))),
                   ['1,25', '1,125', '0,875', '14,35']);
  await type(page, 'length:4:4', '50,1');
  assert.equal((await designOf(page)).elements[3].tubes[3].length, 50.1);
  assert.equal(await value(page, 'length:4:4'), '50,1');
  // 2 × (3 × 48 + 50.1) in
  assert.equal(await value(page, 'full:4:'), '388,2');
  await type(page, 'length:4:4', '50.2');
  assert.equal((await designOf(page)).elements[3].tubes[3].length, 50.2);
  assert.equal(await value(page, 'length:4:4'), '50,2');
  await page.fill('#z0', '52,3');
  await redrawn(page, () => page.press('#z0', 'Enter'));
  assert.equal(await page.evaluate(() => window.qyxStudio.z0), Math.fround(52.3));
  assert.equal(await page.inputValue('#z0'), '52,3');
  // the new design's form too: its band edge shown with a comma, and a comma taken
  await page.click('#new-open');
  assert.equal(await page.inputValue('#new-form [name="high"]'), '14,35');
  await page.fill('#new-form [name="high"]', '14,25');
  await page.fill('#new-form [name="diameter"]', '1,5');
  const count = await page.evaluate(() => window.qyxStudio.updates);
  await page.click('#new-create');
  // the working design has changes, so the page asks before it replaces it
  const asked = await page.waitForFunction(n => document.querySelector('#ask[open]') ? 'asked'
    : window.qyxStudio.updates > n ? 'made' : false, count);
  if (await asked.jsonValue() === 'asked') await redrawn(page, () => page.click('#ask-yes'));
  const made = await designOf(page);
  assert.deepEqual([made.band.high, made.elements[0].tubes[0].diameter], [14.25, 1.5]);
  await loadExample(page, '5el-20m.toml');
  await type(page, 'length:4:4', '50,2');
  // a grouped number is not taken for a decimal one
  const sel = '[data-key="length:4:4"]';
  await page.fill(sel, '1.050,2');
  await page.press(sel, 'Enter');
  assert.equal(await page.getAttribute(sel, 'aria-invalid'), 'true');
  assert.equal((await designOf(page)).elements[3].tubes[3].length, 50.2);
  await page.close();
});

test('in English "12,5" is refused with how to write it, and nothing changes', async () => {
  const page = await openStudio(english);
  await loadExample(page, '5el-20m.toml');
  const d0 = await designOf(page);
  assert.equal(await value(page, 'diameter:1:1'), '1.25');
  const sel = '[data-key="length:4:4"]';
  await page.fill(sel, '12,5');
  await page.press(sel, 'Enter');
  assert.equal(await page.getAttribute(sel, 'aria-invalid'), 'true');
  assert.equal(await noteOf(page, sel), '“12,5” must be a number, with a point before its decimals (12.5)');
  assert.deepEqual(await designOf(page), d0);
  await page.close();
});

test('a phased design\'s limit is said for the page, not for a file kind the user never chose; a fixed-column file\'s own words stay', async () => {
  const page = await openStudio(english);
  for (const [name, fromFile] of [['5el-20m.toml', false], ['5el-20m.yag', true]]) {
    await loadExample(page, name);
    const sel = '[data-key="length:1:4"]';
    await page.fill(sel, '2150');
    await page.press(sel, 'Enter');
    assert.equal(await page.getAttribute(sel, 'aria-invalid'), 'true');
    const note = await noteOf(page, sel);
    assert.match(note, /must be at most 999\.999 inches in a phased design/, note);
    if (fromFile) assert.match(note, /fixed-column design file/, note);
    else {
      assert.doesNotMatch(note, /fixed-column|file/, note);
      assert.match(note, /so that qyx, the console program, can load it/, note);
    }
    await page.press(sel, 'Escape');
  }
  await page.close();
});
