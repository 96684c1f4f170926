// Runs one NEC-2 deck through nec2c (web/engine/nec2c.js, built from
// Debian's source package; its licence is nec2c-COPYING beside it). Started
// by nec.js for each run: it takes { deck }, posts { progress: { done,
// total } } as nec2c reaches each frequency, then { output } with nec2c's
// whole output file, or { error } with what nec2c said when it failed.
/* global importScripts, createNec2c */
'use strict';

// Run from a Blob (the page opened from a local folder), nec2c's script is
// already ahead of this one.
if (typeof createNec2c === 'undefined') importScripts('nec2c.js');

// The frequencies a deck asks for: the sum of its FR cards' counts.
function frequencyCount(deck) {
  let total = 0;
  for (const line of deck.split(/\r?\n/)) {
    const fields = line.trim().split(/[\s,]+/);
    if (fields[0] === 'FR') total += Math.max(1, parseInt(fields[2], 10) || 1);
  }
  return total;
}

// Why a deck can run natively and not here.
const kMemory = 'the deck needs more memory than nec2c has in the page (WebAssembly gives it at most 2 GiB); ' +
  'run it in native nec2c (qyx-batch --check-nec)';

self.onmessage = async (event) => {
  const deck = String(event.data.deck);
  const total = frequencyCount(deck);
  const said = [];
  // what nec2c writes to its terminal: it does so only to abort (a memory allocation failed, an
  // input it cannot read), in lines of its own that name the cause
  const aborted = [];
  // nec2c's output file, byte by byte into a buffer that grows by doubling
  // (a whole sphere of 19 frequencies runs to megabytes); each frequency's
  // heading counts as progress.
  let bytes = new Uint8Array(1 << 20);
  let size = 0;
  let lineStart = 0;
  let done = 0;
  const marker = '--------- FREQUENCY --------';
  const take = (byte) => {
    if (byte === null) return;
    if (size === bytes.length) {
      const grown = new Uint8Array(bytes.length * 2);
      grown.set(bytes);
      bytes = grown;
    }
    bytes[size++] = byte;
    if (byte !== 10) return;
    const line = String.fromCharCode.apply(null, bytes.subarray(lineStart, size - 1));
    lineStart = size;
    if (line.includes(marker)) {
      done += 1;
      self.postMessage({ progress: { done: Math.min(done, total), total } });
    }
  };
  let status = 0;
  try {
    const nec = await createNec2c({
      print: (text) => said.push(text),
      printErr: (text) => {
        said.push(text);
        if (/^nec2c: /.test(text)) aborted.push(text);
      },
      quit: (code, toThrow) => {
        status = code;
        throw toThrow;
      },
    });
    nec.FS.writeFile('/deck.nec', deck);
    nec.FS.createDevice('/', 'deck.out', null, take);
    try {
      status = nec.callMain(['-i', '/deck.nec', '-o', '/deck.out']);
    } catch (thrown) {
      if (!(thrown && thrown.name === 'ExitStatus')) throw thrown;
    }
  } catch (thrown) {
    const text = thrown && thrown.message ? thrown.message : String(thrown);
    self.postMessage({ error: /OOM|enlarge memory|out of memory/i.test(text)
      ? `nec2c ran out of memory: ${kMemory}`
      : `nec2c could not run: ${text}` });
    return;
  }
  const output = new TextDecoder('latin1').decode(bytes.subarray(0, size));
  if (status !== 0) {
    // As qyx-batch reports a failed nec2c: the exit status as the system
    // gives it (0 to 255), and the last line of its output file, where it
    // names a deck's error, else the last it wrote to its terminal.
    // Where nec2c aborted, what it said of the cause comes first: its output file then ends
    // with the echo of the cards it had read, which names nothing.
    const lastOf = (lines) => lines.map((l) => l.trim()).filter((l) => l !== '').pop() || '';
    const cause = lastOf(aborted);
    const last = cause || lastOf(output.split('\n')) || lastOf(said);
    const memory = /memory allocation/i.test(cause) ? ` (${kMemory})` : '';
    self.postMessage({ error: `nec2c failed (exit status ${status & 255})${last ? `: ${last}` : ''}${memory}`, output });
    return;
  }
  self.postMessage({ output });
};
