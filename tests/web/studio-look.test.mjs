// What a person sees: at a desktop and at a small window size no text lies over other text or
// over a curve, every trace's colour is in the rendered pixels, no control covers another; and
// every control is reached with the Tab key.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openStudio, loadExample, redrawn } from './studio-page.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// In the page: every text box of each chart against every other and against the drawn curves
// (the paths sampled along their length), in screen pixels.
function textClashes() {
  const clashes = [];
  const inter = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  for (const svg of document.querySelectorAll('svg.chart, svg.boom-drawing')) {
    const texts = [...svg.querySelectorAll('text')].filter(t => t.textContent.trim());
    const boxes = texts.map(t => t.getBoundingClientRect());
    for (let i = 0; i < boxes.length; i++) {
      for (let j = i + 1; j < boxes.length; j++) {
        if (inter(boxes[i], boxes[j])) clashes.push(`${svg.id}: "${texts[i].textContent}" over "${texts[j].textContent}"`);
      }
    }
    for (const path of svg.querySelectorAll('path.trace, .tube')) {
      const m = path.getScreenCTM();
      const pts = [];
      if (path.tagName === 'path') {
        const n = path.getTotalLength();
        for (let s = 0; s <= n; s += 1) pts.push(path.getPointAtLength(s));
      } else {
        for (let k = 0; k <= 20; k++) pts.push({ x: +path.getAttribute('x1'), y: +path.getAttribute('y1') + (path.getAttribute('y2') - path.getAttribute('y1')) * k / 20 });
      }
      for (const p of pts) {
        const q = new DOMPoint(p.x, p.y).matrixTransform(m);
        boxes.forEach((b, i) => {
          if (q.x > b.left + 0.5 && q.x < b.right - 0.5 && q.y > b.top + 0.5 && q.y < b.bottom - 0.5) {
            clashes.push(`${svg.id}: "${texts[i].textContent}" over a curve`);
          }
        });
      }
    }
  }
  // controls of the page, pairwise
  const controls = [...document.querySelectorAll('button, select, input, label.file-button')]
    .filter(c => c.offsetParent && !c.closest('dialog') && !c.closest('label.file-button') || c.matches('label.file-button'))
    .map(c => [c, c.getBoundingClientRect()]).filter(([, r]) => r.width > 0);
  for (let i = 0; i < controls.length; i++) {
    for (let j = i + 1; j < controls.length; j++) {
      if (controls[i][0].contains(controls[j][0]) || controls[j][0].contains(controls[i][0])) continue;
      if (inter(controls[i][1], controls[j][1])) clashes.push(`control ${controls[i][0].outerHTML.slice(0, 60)} over ${controls[j][0].outerHTML.slice(0, 60)}`);
    }
  }
  return [...new Set(clashes)];
}

// In the page: the screenshot's pixels counted for each colour, exactly.
async function colourCounts({ png, colours }) {
  const img = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
  const c = new OffscreenCanvas(img.width, img.height).getContext('2d');
  c.drawImage(img, 0, 0);
  const px = c.getImageData(0, 0, img.width, img.height).data;
  const want = colours.map(h => [parseInt(h.slice(1, 3), 16), parseInt(h.slice(3, 5), 16), parseInt(h.slice(5, 7), 16)]);
  const counts = want.map(() => 0);
  for (let i = 0; i < px.length; i += 4) {
    want.forEach(([r, g, b], k) => { if (px[i] === r && px[i + 1] === g && px[i + 2] === b) counts[k]++; });
  }
  return counts;
}

for (const [size, viewport] of [['desktop', { width: 1400, height: 900 }], ['small window', { width: 400, height: 760 }]]) {
  test(`at a ${size} size: no text over text or over a curve, each trace's colour shows`, async () => {
    const page = await openStudio(browser, { viewport });
    await loadExample(page, '5el-20m.toml');
    await redrawn(page, () => page.click('#pin'));
    await page.fill('[data-key="length:3:4"]', '64');
    await redrawn(page, () => page.press('[data-key="length:3:4"]', 'Enter'));
    // a hairpin sized, so that the match's section shows its figures
    await redrawn(page, () => page.click('#match-size'));
    assert.equal(await page.isVisible('#match-figures'), true);
    await page.click('#nec-run');
    await page.waitForFunction(() => /done|failed/.test(document.getElementById('nec-status').textContent), null, { timeout: 120000 });
    assert.match(await page.textContent('#nec-status'), /done/);
    for (const scale of ['linear', 'arrl']) {
      await redrawn(page, () => page.selectOption('#scale', scale));
      assert.deepEqual(await page.evaluate(textClashes), [], `${size}, ${scale} scale`);
    }
    const traces = await page.$$eval('#legend li', l => l.map(x => [x.textContent.replace('×', '').trim(), getComputedStyle(x.querySelector('.key')).borderTopColor]));
    assert.deepEqual(traces.map(t => t[0]), ['Working design', 'Snapshot 1', 'NEC-2']);
    const hex = traces.map(([, c]) => '#' + c.match(/\d+/g).slice(0, 3).map(v => Number(v).toString(16).padStart(2, '0')).join(''));
    // NEC's figures are drawn across the band; its patterns are not among them
    for (const [chart, shown] of [['#chart-gain', 3], ['#chart-fb', 3], ['#chart-swr', 3], ['#chart-rx', 3],
                                  ['#chart-smith', 3], ['#polar-e', 2], ['#polar-h', 2]]) {
      const png = (await page.locator(chart).screenshot()).toString('base64');
      const counts = await page.evaluate(colourCounts, { png, colours: hex.slice(0, shown) });
      counts.forEach((n, k) => assert.ok(n > 20, `${size}: ${traces[k][0]} (${hex[k]}) in ${chart}: ${n} pixels`));
    }
    if (process.env.QYX_STUDIO_SHOTS) await page.screenshot({ path: `${process.env.QYX_STUDIO_SHOTS}/studio-${viewport.width}.png`, fullPage: true });
    // the page is no wider than the window: nothing to scroll sideways but the tables that scroll themselves
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth + 1), `${size}: wider than the window`);
    await page.close();
  });
}

// The 35-element example, the tallest design: every chart, both patterns and the NEC-2 control
// lie within the first two screen heights of the page, whatever the length of its element
// table; at the desktop size the figures table shows feed R, X and SWR without a sideways
// scroll; and no text lies over text or a curve.
for (const [size, viewport] of [['desktop', { width: 1400, height: 900 }], ['small window', { width: 400, height: 760 }]]) {
  test(`the 35-element example at a ${size} size: every chart, the patterns and the NEC-2 control within two screen heights`, async () => {
    const page = await openStudio(browser, { viewport });
    await loadExample(page, '35el-2m.toml');
    await page.mouse.move(0, 0);
    const ids = ['#chart-gain', '#chart-fb', '#chart-fr', '#chart-swr', '#chart-rx', '#chart-smith', '#polar-e', '#polar-h', '#nec-run'];
    const boxes = await page.evaluate(ids => ids.map(id => {
      const r = document.querySelector(id).getBoundingClientRect();
      return { id, top: r.top + scrollY, bottom: r.bottom + scrollY, left: r.left, right: r.right };
    }), ids);
    for (const b of boxes) {
      assert.ok(b.bottom <= 2 * viewport.height, `${size}: ${b.id} ends ${Math.round(b.bottom)} px down, below ${2 * viewport.height}`);
      assert.ok(b.left >= 0 && b.right <= viewport.width, `${size}: ${b.id} lies outside the window sideways`);
      assert.ok(b.bottom - b.top > 20, `${size}: ${b.id} is not drawn`);
    }
    // the charts and the polar plots side by side, not one under another, at both sizes
    const row = boxes.filter(b => b.id === '#chart-gain' || b.id === '#chart-fb');
    assert.ok(Math.abs(row[0].top - row[1].top) < 1, `${size}: gain and F/B on one row`);
    if (viewport.width === 1400) {
      const wrap = await page.$eval('#point-figures', t => {
        const w = t.parentElement;
        const heads = [...t.querySelectorAll('thead th')].map(th => [th.textContent, th.getBoundingClientRect().right]);
        return { scroll: w.scrollWidth, width: w.clientWidth, right: w.getBoundingClientRect().right, heads };
      });
      assert.ok(wrap.scroll <= wrap.width, `the figures table scrolls sideways: ${wrap.scroll} in ${wrap.width}`);
      for (const name of ['feed R Ω', 'feed X Ω', 'SWR']) {
        const head = wrap.heads.find(h => h[0] === name);
        assert.ok(head && head[1] <= wrap.right + 0.5, `${name} is shown`);
      }
    }
    for (const scale of ['linear', 'arrl']) {
      await redrawn(page, () => page.selectOption('#scale', scale));
      await page.mouse.move(0, 0);
      assert.deepEqual(await page.evaluate(textClashes), [], `${size}, ${scale} scale`);
    }
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth + 1), `${size}: wider than the window`);
    if (process.env.QYX_STUDIO_SHOTS) await page.screenshot({ path: `${process.env.QYX_STUDIO_SHOTS}/studio-35el-${viewport.width}.png`, fullPage: true });
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('Tab reaches every control of the page, and the boom drawing\'s elements', async () => {
  const page = await openStudio(browser);
  await loadExample(page, '3el-20m.toml');
  const all = await page.evaluate(() => {
    let n = 0;
    for (const c of document.querySelectorAll('button, select, input, a[href], [tabindex="0"]')) {
      if (c.closest('dialog') || c.disabled || !(c.offsetParent || c.getClientRects().length)) continue;
      c.dataset.tabProbe = String(++n);
    }
    return n;
  });
  assert.ok(all > 60, `${all} controls`);
  const reached = new Set();
  await page.focus('body');
  for (let i = 0; i < all + 20; i++) {
    await page.keyboard.press('Tab');
    const probe = await page.evaluate(() => document.activeElement?.dataset?.tabProbe ?? null);
    if (probe) reached.add(probe);
  }
  const missed = await page.evaluate(r => [...document.querySelectorAll('[data-tab-probe]')]
    .filter(c => !r.includes(c.dataset.tabProbe)).map(c => c.outerHTML.slice(0, 80)), [...reached]);
  assert.deepEqual(missed, []);
  // among them the boom's mounting and diameter, the cut sheet and its download
  const boomAndCut = await page.evaluate(() => ['[data-key="boom.mounting::"]', '[data-key="boom.diameter::"]', '#cut-csv', '#cut-sheet']
    .map(s => document.querySelector(s)?.dataset.tabProbe ?? null));
  assert.ok(boomAndCut.every(p => p !== null && reached.has(p)), `${boomAndCut}`);
  // and the match's fields and its button
  const match = await page.evaluate(() => ['#match-kind', '#match-z0', '#match-wire', '#match-spacing', '#match-size']
    .map(s => document.querySelector(s)?.dataset.tabProbe ?? null));
  assert.ok(match.every(p => p !== null && reached.has(p)), `${match}`);

  // the new-design form, by keyboard alone
  await page.focus('#new-open');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#new-dialog[open]');
  await page.focus('#new-form [name="count"]');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('7');
  await page.focus('#new-create');
  await redrawn(page, () => page.keyboard.press('Enter'));
  assert.equal(await page.$$eval('#element-table tbody tr', r => r.length), 7);
  await page.close();
});
