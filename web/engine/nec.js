// NEC-2 in the page: nec2c, compiled from Debian's source package, run on a
// deck in a Web Worker of its own, so that the page stays responsive and a
// run can be ended at once. nec2c is a separate program under its own
// licence (nec2c-COPYING beside this file); the page only hands it a deck
// and reads back its output file.

import { necWorkerScript } from './placement.js';

// Served, the worker is its own script beside this one. A page opened from
// a local folder may start no worker from a file, so there the worker runs
// from a Blob of the same script with nec2c's ahead of it, both held as one
// string by a plain script (placement.js names it; scripts/web-local makes
// it) loaded on the first run.
let localWorker = null;
function workerUrl() {
  const held = necWorkerScript();
  if (!held) return Promise.resolve(new URL('./nec-worker.js', import.meta.url));
  localWorker ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = held.url;
    script.onload = () => {
      const text = globalThis.qyxNecWorkerScript;
      if (typeof text === 'string') {
        resolve(URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
      } else {
        reject(new Error(`${held.url.split('/').pop()} holds no worker script`));
      }
    };
    script.onerror = () => reject(new Error(held.missing));
    document.head.append(script);
  }).catch((error) => {
    localWorker = null;
    throw error;
  });
  return localWorker;
}

// The wire segments of a deck: the sum of its GW cards' counts, on which
// nec2c's time grows about as the cube (the moment-method matrix it solves
// at each frequency).
export function deckSegments(deckText) {
  let total = 0;
  for (const line of String(deckText).split(/\r?\n/)) {
    const fields = line.trim().split(/[\s,]+/);
    if (fields[0] === 'GW') total += Math.max(0, parseInt(fields[2], 10) || 0);
  }
  return total;
}

// The worker's script (a URL), for callers that keep workers of their own:
// the optimiser keeps a pool of them, each running one deck after another.
export { workerUrl as necWorkerUrl };

function abortError() {
  return new DOMException('The NEC-2 run was cancelled', 'AbortError');
}

// Runs `deckText` (a whole NEC-2 card deck, as engine.necDeck writes it)
// through nec2c. onProgress({ done, total }) is called as nec2c reaches
// each frequency; aborting `signal` ends the worker and rejects with an
// AbortError. Resolves to { output }, nec2c's output file.
export async function runNec(deckText, { onProgress, signal } = {}) {
  if (signal && signal.aborted) throw abortError();
  let url;
  try {
    url = await workerUrl();
  } catch (error) {
    throw new Error(`nec2c could not be started: ${error.message}`);
  }
  return new Promise((resolve, reject) => {
    if (signal && signal.aborted) {
      reject(abortError());
      return;
    }
    const worker = new Worker(url);
    let settled = false;
    const finish = () => {
      settled = true;
      worker.terminate();
      if (signal) signal.removeEventListener('abort', onAbort);
    };
    const onAbort = () => {
      if (settled) return;
      finish();
      reject(abortError());
    };
    if (signal) signal.addEventListener('abort', onAbort);
    worker.onmessage = (event) => {
      if (settled) return;
      const message = event.data;
      if (message.progress) {
        if (onProgress) onProgress(message.progress);
        return;
      }
      finish();
      if (message.error) {
        const error = new Error(message.error);
        error.output = message.output;
        reject(error);
      } else {
        resolve({ output: message.output });
      }
    };
    worker.onerror = (event) => {
      if (settled) return;
      finish();
      event.preventDefault();
      reject(new Error(`nec2c could not be started: ${event.message || 'the worker failed to load'}`));
    };
    worker.postMessage({ deck: String(deckText) });
  });
}
