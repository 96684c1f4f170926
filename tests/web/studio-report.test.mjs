// The printed report: chromium prints the page to PDF (page.pdf, as "Print report" prints it),
// poppler reads the PDF back: one page, on A4 and on Letter, holding the design's heading, the
// curves, both patterns and the whole cut sheet, and, rendered, the working design's traces and
// the cut sheet's type where a person would see them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { repoRoot } from './harness.mjs';
import { openStudio, loadExample, studioSession } from './studio-page.mjs';

const batch = resolve(process.env.QYX_BATCH_BINARY ?? join(repoRoot, 'build', 'qyx-batch'));
const session = studioSession(before, after, 'qyx-studio-report-', () => {});

function run(program, args, cwd = session.scratch) {
  const r = spawnSync(program, args, { cwd, maxBuffer: 64 << 20 });
  assert.equal(r.status, 0, `${program} ${args.join(' ')}: ${r.error ?? r.stderr}`);
  return r.stdout.toString('utf8');
}

// A PPM picture (P6) as pdftoppm writes it: its width, height and RGB bytes.
function readPpm(file) {
  const bytes = readFileSync(file);
  let at = 0;
  const token = () => {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at++;
    const from = at;
    while (!/\s/.test(String.fromCharCode(bytes[at]))) at++;
    return bytes.subarray(from, at).toString('latin1');
  };
  assert.equal(token(), 'P6');
  const width = Number(token()), height = Number(token());
  token();
  return { width, height, rgb: bytes.subarray(at + 1) };
}

// How many pixels of the picture's band from `top` to `bottom` (shares of its height) are
// within `tolerance` of the colour `hex`, or darker than grey where `hex` is 'ink'.
function pixels(picture, hex, top, bottom, tolerance = 60) {
  const [r, g, b] = hex === 'ink' ? [0, 0, 0] : [1, 3, 5].map(k => parseInt(hex.slice(k, k + 2), 16));
  let n = 0;
  for (let y = Math.floor(top * picture.height); y < Math.floor(bottom * picture.height); y++) {
    for (let x = 0; x < picture.width; x++) {
      const k = 3 * (y * picture.width + x);
      const d = Math.abs(picture.rgb[k] - r) + Math.abs(picture.rgb[k + 1] - g) + Math.abs(picture.rgb[k + 2] - b);
      if (hex === 'ink' ? picture.rgb[k] + picture.rgb[k + 1] + picture.rgb[k + 2] < 300 : d < tolerance) n++;
    }
  }
  return n;
}

const CASES = [
  // the example, its paper, and the last element's row of its cut sheet: its number and where
  // it is drilled, from the boom's rear end, the design's span behind the default rear overhang
  // of about a hundredth of the wavelength (the 5-element beam's 480 in behind 8.25 in, 1/100 of
  // 831 in to the quarter inch; the 35-element beam's 856 in behind 0.75 in, of 81.4 in; the
  // 20-element beam's last director at 4145.7 mm, to the sheet's half millimetre 4145.5, behind
  // 5 mm, of 689 mm to the 5 mm)
  ['5el-20m.toml', 'A4', /\b5\s+488\.250\s/],
  ['35el-2m.toml', 'Letter', /\b35\s+856\.750\s/],
  ['20el-70cm-single.toml', 'A4', /\b20\s+4150\.5\s/],
];

for (const [name, format, lastRow] of CASES) {
  test(`${name} prints on one ${format} page: its heading, the curves, both patterns and the whole cut sheet`, async () => {
    const page = await openStudio(session.browser);
    await loadExample(page, name);
    const label = await page.evaluate(() => window.qyxStudio.store.design.label);
    const stem = `${name}-${format}`;
    writeFileSync(join(session.scratch, `${stem}.pdf`), await page.pdf({ format }));
    assert.match(run('pdfinfo', [`${stem}.pdf`]), /^Pages:\s+1$/m);
    const text = run('pdftotext', ['-layout', `${stem}.pdf`, '-']);
    for (const part of [label, 'Forward gain', 'Front to back', 'SWR on 50', 'E-plane', 'H-plane', 'Patterns at ', `From ${name}`]) {
      assert.ok(text.includes(part), `${stem}: ${part}`);
    }
    // the cut sheet whole, as qyx-batch prints it: its first line, its last element, its last line
    const sheet = run(batch, ['--cut-sheet', name], join(repoRoot, 'examples')).trimEnd().split('\n');
    assert.ok(text.includes(sheet[0]), `${stem}: ${sheet[0]}`);
    assert.match(text, lastRow);
    const lastWords = sheet.at(-1).trim().split(/\s+/).slice(-4).join(' ');
    assert.ok(text.replace(/\s+/g, ' ').includes(lastWords), `${stem}: ${lastWords}`);
    // rendered: the working design's curves in the upper half, the cut sheet's type in the lower
    run('pdftoppm', ['-r', '100', '-singlefile', `${stem}.pdf`, stem]);
    const picture = readPpm(join(session.scratch, `${stem}.ppm`));
    assert.ok(pixels(picture, '#1565c0', 0.12, 0.5, 120) > 500, `${stem}: the traces drawn`);
    assert.ok(pixels(picture, 'ink', 0.55, 0.95) > 1000, `${stem}: the cut sheet printed`);
    // on the screen the report stays out of sight
    assert.equal(await page.isVisible('#report'), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('Print report prints the page, and the report follows the design as it is when printed', async () => {
  const page = await openStudio(session.browser);
  await loadExample(page, '3el-20m-single.toml');
  await page.evaluate(() => { window.printed = 0; window.print = () => { window.printed += 1; }; });
  await page.click('#print-report');
  assert.equal(await page.evaluate(() => window.printed), 1);
  await loadExample(page, '6el-10m.toml');
  const label = await page.evaluate(() => window.qyxStudio.store.design.label);
  writeFileSync(join(session.scratch, 'after.pdf'), await page.pdf({ format: 'A4' }));
  const text = run('pdftotext', ['after.pdf', '-']);
  assert.ok(text.includes(label), label);
  assert.ok(!text.includes('3-element'), 'nothing of the design before');
  await page.close();
});
