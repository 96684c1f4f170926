// The 2:1 band the SWR chart shades, against hand-worked sweeps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { swrBand } from '../../web/js/swr-band.js';

const near = (a, b) => assert.ok(Math.abs(a - b) < 1e-9, `${a} is not ${b}`);

test('the widest run, each end where the line to the next point crosses the limit', () => {
  // 1.0 MHz steps: the run 11..13 (SWR 1.5, 1.2, 1.8) is inside; 10 has 3.0 and 14 has 2.6.
  // low end: 11 + (10 - 11) * (2 - 1.5) / (3.0 - 1.5) = 10.6667; high end: 13 + (2 - 1.8) / (2.6 - 1.8) = 13.25
  const b = swrBand([[10, 3.0], [11, 1.5], [12, 1.2], [13, 1.8], [14, 2.6], [15, 1.9], [16, 2.2]], 2);
  near(b.lo, 10 + 2 / 3);
  near(b.hi, 13.25);
  near(b.width, 13.25 - (10 + 2 / 3));
  near(b.percent, b.width / ((b.hi + b.lo) / 2) * 100);
  assert.equal(b.fromLowEdge, false);
  assert.equal(b.toHighEdge, false);
});

test('runs at the band edges are marked, a point without SWR breaks a run and is not crossed', () => {
  const b = swrBand([[1, 1.1], [2, 1.9], [3, null], [4, 1.0], [5, 1.0], [6, 1.0]], 2);
  assert.deepEqual([b.lo, b.hi, b.fromLowEdge, b.toHighEdge], [4, 6, false, true]);
  const c = swrBand([[1, 1.1], [2, 1.9], [3, null], [4, 1.0]], 2);
  assert.deepEqual([c.lo, c.hi, c.fromLowEdge, c.toHighEdge], [1, 2, true, false]);
});

test('no point at or below the limit gives none; a point exactly on it counts', () => {
  assert.equal(swrBand([[1, 2.5], [2, 3]], 2), null);
  const b = swrBand([[1, 2.5], [2, 2], [3, 3]], 2);
  assert.deepEqual([b.lo, b.hi, b.width], [2, 2, 0]);
});
