// A start that fits: the page first opens on a beam whose SWR on 50 ohms a builder would accept
// as built, and New design makes a single-fed beam at VHF and UHF (the phased pair below) whose
// feed a hairpin can match, so that "Size match" brings its centre SWR to 1.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { studioSession, redrawn, designOf } from './studio-page.mjs';

let page;
studioSession(before, after, 'qyx-studio-start-', s => ({ page } = s));

// The figures table's first row (the working design) as a person reads it: its frequency, feed
// R and SWR.
const shownRow = () => page.$eval('#point-figures tbody tr', tr => {
  const cells = [...tr.querySelectorAll('td')].map(td => td.textContent.trim());
  return { mhz: Number(cells[0]), feedR: Number(cells[7]), swr: Number(cells[9]) };
});

// Steps the frequency slider by keyboard to sweep point `index` (0 the band's low edge).
async function toPoint(index) {
  await page.focus('#freq');
  const at = Number(await page.$eval('#freq', r => r.value));
  if (at > index) {
    await redrawn(page, () => page.keyboard.press('Home'));
    for (let k = 0; k < index; k++) await redrawn(page, () => page.keyboard.press('ArrowRight'));
  } else {
    for (let k = at; k < index; k++) await redrawn(page, () => page.keyboard.press('ArrowRight'));
  }
  assert.equal(Number(await page.$eval('#freq', r => r.value)), index);
}

// The new-design form filled in and created; `feed`, when given, is picked in the form.
async function newDesign({ low, high, count, feed }) {
  await page.click('#new-open');
  await page.waitForSelector('#new-dialog[open]');
  await page.fill('#new-form [name="low"]', low);
  await page.fill('#new-form [name="high"]', high);
  await page.fill('#new-form [name="count"]', count);
  if (feed) await page.selectOption('#new-form [name="feed"]', feed);
  const offered = await page.$eval('#new-form [name="feed"]', s => s.value);
  const count0 = await page.evaluate(() => window.qyxStudio.updates);
  await page.click('#new-create');
  // a working design with changes makes the page ask first
  const asked = await page.waitForFunction(n => document.querySelector('#ask[open]') ? 'asked'
    : window.qyxStudio.updates > n ? 'made' : false, count0);
  if (await asked.jsonValue() === 'asked') await redrawn(page, () => page.click('#ask-yes'));
  return offered;
}

// The first view is a beam a builder could put on a 50-ohm line as it stands: SWR at most 1.5
// (the usual "good match" of a finished VHF/UHF beam) at every one of the band's 19 points,
// so the SWR 2:1 line covers the whole band. Today's first view, 5el-20m, shows 5.5 to 6.
test('the first view opens on a beam whose SWR is at most 1.5 across its band', async () => {
  assert.equal(await page.$eval('#example-select', s => s.value), '20el-70cm-single.toml');
  const design = await designOf(page);
  assert.equal(design.feed.kind, 'single');
  const swrs = [];
  for (let i = 0; i < 19; i++) {
    await toPoint(i);
    swrs.push((await shownRow()).swr);
  }
  for (const [i, swr] of swrs.entries()) assert.ok(swr >= 1 && swr <= 1.5, `point ${i + 1}: SWR ${swr}`);
  const band = await page.textContent('#swr-band');
  assert.match(band, /SWR ≤ 2 on 50 Ω: 430\.000 to 440\.000 MHz, 10\.000 MHz wide.*reaching the band edge/);
});

// New design at 2 m and 70 cm: single-fed offered by default, a design the engine takes (it is
// drawn, with no refusal), its centre feed resistance below the line's 50 ohms, and the page's
// "Size match" (a hairpin onto 50 ohms) brings the centre SWR to 1, the sizing's own goal.
for (const { low, high, count, centre } of [
  { low: '144', high: '146', count: '6', centre: 145 },
  { low: '430', high: '440', count: '12', centre: 435 },
  { low: '144', high: '148', count: '3', centre: 146 },
  { low: '432', high: '438', count: '20', centre: 435 },
]) {
  test(`New design for ${low} to ${high} MHz, ${count} elements, is single-fed and a hairpin matches it`, async () => {
    assert.equal(await newDesign({ low, high, count }), 'single');
    const design = await designOf(page);
    assert.equal(design.feed.kind, 'single');
    assert.equal(design.feed.element, 2);
    assert.equal(await page.$$eval('#element-table tbody tr', r => r.length), Number(count));
    assert.notEqual(await page.$eval('#status', s => s.className), 'error');
    await toPoint(9);
    const before = await shownRow();
    assert.ok(Math.abs(before.mhz - centre) < 0.001, `centre ${before.mhz}`);
    assert.ok(before.feedR > 10 && before.feedR < 50, `feed R ${before.feedR}`);
    await page.selectOption('#match-kind', 'hairpin');
    await page.fill('#match-z0', '50');
    await redrawn(page, () => page.click('#match-size'));
    assert.equal(await page.$eval('#match-error', p => p.hidden), true);
    assert.equal((await designOf(page)).match?.kind, 'hairpin');
    await toPoint(9);
    const after = await shownRow();
    assert.ok(after.swr >= 1 && after.swr <= 1.05, `SWR after sizing ${after.swr}`);
  });
}

// Below 30 MHz the phased pair is offered, as before; a feed the user picks holds while the band
// is edited, and a phased pair of fewer than 3 elements is refused at the feed.
test('New design offers the phased pair below 30 MHz and keeps a feed the user picks', async () => {
  assert.equal(await newDesign({ low: '14', high: '14.35', count: '5' }), 'phased');
  assert.equal((await designOf(page)).feed.kind, 'phased');

  await page.click('#new-open');
  await page.waitForSelector('#new-dialog[open]');
  await page.fill('#new-form [name="low"]', '28');
  await page.fill('#new-form [name="high"]', '29');
  assert.equal(await page.$eval('#new-form [name="feed"]', s => s.value), 'phased');
  await page.selectOption('#new-form [name="feed"]', 'single');
  await page.fill('#new-form [name="low"]', '21');
  await page.fill('#new-form [name="high"]', '21.45');
  assert.equal(await page.$eval('#new-form [name="feed"]', s => s.value), 'single');
  await page.fill('#new-form [name="low"]', '144');
  await page.fill('#new-form [name="high"]', '146');
  await page.fill('#new-form [name="count"]', '2');
  await page.selectOption('#new-form [name="feed"]', 'phased');
  await page.click('#new-create');
  assert.equal(await page.textContent('#new-feed-error'), 'a phased pair needs at least 3 elements');
  assert.equal(await page.$eval('#new-dialog', d => d.open), true);
  await page.click('#new-form [value="cancel"]');
});
