// The element table as a builder reads it: each element's whole length tip to tip and its
// distance from the reflector beside the tubes and spacings, both editable through the engine's
// check like every other field.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openStudio, loadExample, redrawn, designOf, studioSession } from './studio-page.mjs';

const session = studioSession(before, after, 'qyx-studio-table-', () => {});

const value = (page, key) => page.inputValue(`[data-key="${key}"]`);

async function type(page, key, text) {
  const sel = `[data-key="${key}"]`;
  await page.fill(sel, text);
  await redrawn(page, () => page.press(sel, 'Enter'));
}

// 5el-20m: spacings 120, 80, 140, 140 in; each element three tubes of 48 in and an outer one of
// 84, 72, 60, 54 and 44 in on each side.
const FROM_REFLECTOR = [null, '120', '200', '340', '480'];
const TIP_TO_TIP = ['456', '432', '408', '396', '376'];

test('each element\'s distance from the reflector and its length tip to tip are shown beside the tubes', async () => {
  const page = await openStudio(session.browser);
  await loadExample(page, '5el-20m.toml');
  const heads = await page.$$eval('#element-table thead th', t => t.map(x => x.textContent));
  assert.deepEqual(heads.slice(0, 4), ['El.', 'Spacing to next', 'From the reflector', 'Tip to tip']);
  for (let i = 1; i <= 5; i++) {
    if (FROM_REFLECTOR[i - 1] !== null) assert.equal(await value(page, `reflector:${i}:`), FROM_REFLECTOR[i - 1], `element ${i}`);
    assert.equal(await value(page, `full:${i}:`), TIP_TO_TIP[i - 1], `element ${i}`);
  }
  // at a desktop width the table holds every column, its buttons too, without a sideways scroll
  const wrap = await page.$eval('#element-table', t => ({ scroll: t.parentElement.scrollWidth, client: t.parentElement.clientWidth }));
  assert.ok(wrap.scroll <= wrap.client, `the table is ${wrap.scroll} px wide in ${wrap.client} px`);
  // the reflector is where the distances start from: a figure, not a field
  assert.equal(await page.$('[data-key="reflector:1:"]'), null);
  // a design of positions from the reflector shows them once, in its own column
  await loadExample(page, '20el-70cm-single.toml');
  const heads70 = await page.$$eval('#element-table thead th', t => t.map(x => x.textContent));
  assert.deepEqual(heads70.slice(0, 3), ['El.', 'Position', 'Tip to tip']);
  // element 2: one rod of 162.0 mm each side
  assert.equal(await value(page, 'full:2:'), '324');
  await page.close();
});

test('a length tip to tip typed changes the outermost tube by half the difference; a distance from the reflector moves that element alone', async () => {
  const page = await openStudio(session.browser);
  await loadExample(page, '5el-20m.toml');
  const d0 = await designOf(page);

  await type(page, 'full:4:', '400');
  let d = await designOf(page);
  assert.deepEqual(d.elements[3].tubes.map(t => t.length), [48, 48, 48, 56]);
  assert.deepEqual(d.elements.filter((_, k) => k !== 3), d0.elements.filter((_, k) => k !== 3));
  assert.equal(await value(page, 'length:4:4'), '56');

  await type(page, 'reflector:3:', '210');
  d = await designOf(page);
  assert.deepEqual(d.elements.map(e => e.spacing), [120, 90, 130, 140, undefined]);
  assert.equal(await value(page, 'reflector:4:'), '340');
  assert.equal(await value(page, 'spacing:2:'), '90');

  // the last element, which has no spacing ahead of it
  await type(page, 'reflector:5:', '500.5');
  d = await designOf(page);
  assert.equal(d.elements[3].spacing, 160.5);

  // each is one step of the history
  await redrawn(page, () => page.click('#undo'));
  await redrawn(page, () => page.click('#undo'));
  await redrawn(page, () => page.click('#undo'));
  assert.deepEqual(await designOf(page), d0);
  await page.close();
});

test('a whole length or a distance the engine refuses changes nothing and says why at the field', async () => {
  const page = await openStudio(session.browser);
  await loadExample(page, '5el-20m.toml');
  const d0 = await designOf(page);
  const updates = await page.evaluate(() => window.qyxStudio.updates);
  // 200 in tip to tip would leave element 1's outer tube at 100 - 144 = -44 in
  for (const [key, text] of [['full:1:', '200'], ['reflector:3:', '400'], ['full:2:', '0']]) {
    const sel = `[data-key="${key}"]`;
    await page.fill(sel, text);
    await page.press(sel, 'Enter');
    assert.equal(await page.getAttribute(sel, 'aria-invalid'), 'true', `${key} ${text}`);
    const note = await page.$eval(sel, n => document.getElementById(n.getAttribute('aria-describedby')).textContent);
    assert.ok(note.length > 0, `${key} ${text}: a reason`);
    if (key === 'reflector:3:') assert.equal(note, 'must lie between element 2 (120) and element 4 (340)');
    if (key === 'full:1:') assert.equal(note, 'must be more than the inner tubes\' 288 in tip to tip, so that the outermost tube keeps a length');
    await page.press(sel, 'Escape');
  }
  assert.deepEqual(await designOf(page), d0);
  assert.equal(await page.evaluate(() => window.qyxStudio.updates), updates);
  await page.close();
});
