// The page's NLopt, built for WebAssembly from Debian's source package by
// scripts/web, against Debian's native library: the same small problem
// (tests/web/nlopt-probe.cc) through BOBYQA, COBYLA, Sbplx and the augmented
// Lagrangian over each must give the same answers, values and evaluation
// counts to the last bit, or the page's optimiser could not give qyx-opt's
// answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { isAbsolute, join } from 'node:path';
import { repoRoot } from './harness.mjs';

const webBuild = process.env.QYX_WEB_BUILD_DIR ?? 'build-web';
const probe = join(isAbsolute(webBuild) ? webBuild : join(repoRoot, webBuild), 'nlopt', 'probe.js');
const native = process.env.QYX_NLOPT_PROBE;

test('the page\'s NLopt gives the native library\'s bits', { skip: !native && 'QYX_NLOPT_PROBE is not set (CTest sets it)' }, () => {
  assert.ok(existsSync(probe), `${probe} is built by scripts/web`);
  const expected = execFileSync(native, { encoding: 'utf8' });
  const got = execFileSync(process.execPath, [probe], { encoding: 'utf8' });
  const lines = expected.trim().split('\n');
  // every algorithm ran and moved from its start
  assert.equal(lines.length, 6);
  for (const line of lines) assert.doesNotMatch(line, / x -0x1p-1 0x1\.8p\+0 0x1p-2$/);
  assert.equal(got, expected);
});
