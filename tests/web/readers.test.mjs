// The page's engine on NEC-2 decks and .maa files as other editors save them
// (lowercase cards, CR line ends, a byte-order mark, UTF-16, blanks around a
// .maa file's star), against the native qyx-batch on the same bytes: the
// same design, to the byte of its TOML, and the same words for a file of no
// kind.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engineSession, repoRoot } from './harness.mjs';

const batch = process.env.QYX_BATCH_BINARY;
const session = engineSession(before, after, 'qyx-web-readers-');
before(() => assert.ok(batch, 'QYX_BATCH_BINARY names the native qyx-batch'));

function qyxBatch(args, cwd) {
  const run = spawnSync(batch, args, { cwd });
  return { stderr: run.stderr.toString('utf8'), status: run.status };
}

const deck = 'CM three elements\nGW 1 11 0 -0.55 0 0 0.55 0 0.005\nGW 2 11 0.3 -0.5 0 0.3 0.5 0 0.005\n' +
  'GW 3 11 0.6 -0.45 0 0.6 0.45 0 0.005\nGE 0\nEX 0 2 6 0 1 0\nFR 0 3 0 0 140 5\nEN\n';
const maa = readFileSync(join(repoRoot, 'tests', 'formats', 'samples', '3el-20m-tapered.maa'));

const latin1 = (text) => Buffer.from(text, 'latin1');
const crOnly = (bytes) => Buffer.from(bytes.toString('latin1').replace(/\r\n|\n/g, '\r'), 'latin1');
const utf16 = (bytes, bigEndian) => {
  const le = Buffer.from(bytes.toString('latin1'), 'utf16le');
  if (bigEndian) le.swap16();
  return Buffer.concat([Buffer.from(bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]), le]);
};
const star = latin1(maa.toString('latin1').replace('\r\n*\r\n', '\r\n* \r\n'));

const kFiles = [
  { name: 'lower.nec', bytes: latin1(deck.toLowerCase()) },
  { name: 'cr.nec', bytes: crOnly(latin1(deck)) },
  { name: 'bom.nec', bytes: Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), latin1(deck)]) },
  { name: 'utf16.nec', bytes: utf16(latin1(deck), false) },
  { name: 'star.maa', bytes: star },
  { name: 'cr.maa', bytes: crOnly(maa) },
  { name: 'utf16be.maa', bytes: utf16(maa, true) },
];

test('decks and .maa files as other editors save them read as qyx-batch reads them', async () => {
  const dir = mkdtempSync(join(session.scratch, 'files-'));
  for (const file of kFiles) {
    writeFileSync(join(dir, file.name), file.bytes);
    const out = `${file.name}.toml`;
    const native = qyxBatch(['--convert', out, file.name], dir);
    assert.equal(native.status, 0, `${file.name}: ${native.stderr}`);
    const web = await session.page.evaluate(({ bytes, name }) => {
      const { design } = engine.read(new Uint8Array(bytes), name);
      return engine.toToml(design);
    }, { bytes: Array.from(file.bytes), name: file.name });
    assert.deepEqual(Buffer.from(web, 'utf8'), readFileSync(join(dir, out)), file.name);
  }
});

test('a file of no kind: the same words, with what it was tried as', async () => {
  const dir = mkdtempSync(join(session.scratch, 'none-'));
  const text = 'my beam\r\nthree elements\r\n';
  writeFileSync(join(dir, 'notes.txt'), text);
  const native = qyxBatch(['notes.txt'], dir);
  assert.equal(native.status, 1);
  const said = native.stderr.trimEnd().slice('qyx-batch: '.length);
  assert.match(said, /\(read as a fixed-column design file: it is not TOML, a NEC-2 deck/);
  const web = await session.page.evaluate((text) => {
    try {
      engine.read(text, 'notes.txt');
      return 'read';
    } catch (error) {
      return error.message;
    }
  }, text);
  assert.equal(web, said);
});
