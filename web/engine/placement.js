// Where the engine's parts lie. This module is the page served as its own modules: the
// WebAssembly is a file of its own beside its glue, fetched and compiled as it streams in, and
// nec2c's worker is a script of its own beside nec.js. The forms of the page that open from a
// local folder, where a page may fetch no file and start no worker from one (web/studio.js and
// the single file to hand on, made by scripts/web-local), put in this module's place one that
// holds the WebAssembly itself and names the plain script that holds nec2c's worker as text.

// The bytes of the WebAssembly module `name` (a file name beside the glue), where the page holds
// them itself; null where the module is fetched.
export function inlineWasm() {
  return null;
}

// Where nec2c's worker is started from a Blob: { url, missing }, the plain script that sets
// globalThis.qyxNecWorkerScript to the worker's text, and what to say where it cannot be
// loaded. null where the worker is its own script (nec-worker.js).
export function necWorkerScript() {
  return null;
}
