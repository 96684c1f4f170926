// Runs one optimisation of QYX Studio in qyx-opt.js (qyx-opt's search, NEC
// polish and report, compiled to WebAssembly with NLopt): started by
// optimiser.js for each run. It takes { start: { toml, options, name, found } }
// and runs the search on QYX's model at once (with `found`, the answers of
// its starts searched by other workers, only its end), posting { tell } as it goes (the
// progress, and every new best design, which is what Cancel keeps while the
// search runs). The NEC stage then runs in rounds: each round posts
// { pending: [decks] }, the one-frequency decks whose nec2c runs it needs,
// and waits for { answers: [{ deck, output, failed }] } before the next.
// After { cancel } the next round asks for nothing more and ends with its
// best so far. It ends with
// { done: result } or { error }.
/* global importScripts, createQyxOpt */
'use strict';

// Run from a Blob (the page opened from a local folder), the module's script
// is already ahead of this one.
if (typeof createQyxOpt === 'undefined') importScripts('qyx-opt.js');

let module = null;
let cancelled = false;

function put(text) {
  const size = module.lengthBytesUTF8(text);
  const at = module._malloc(size + 1);
  module.stringToUTF8(text, at, size + 1);
  return [at, size];
}

function round() {
  const reply = JSON.parse(module.UTF8ToString(module._qyx_opt_round()));
  if (reply.pending) self.postMessage({ pending: reply.pending });
  else if (reply.error) self.postMessage({ error: reply.error });
  else self.postMessage({ done: reply });
}

self.onmessage = async (event) => {
  const message = event.data;
  try {
    if (message.searchStart) {
      // one start of the search alone, for a search whose starts run in several workers
      module ??= await createQyxOpt({ onTell: (json) => self.postMessage({ tell: JSON.parse(json) }) });
      const { toml, options, name, index } = message.searchStart;
      const [t, tn] = put(String(toml));
      const [o, on] = put(String(options));
      const [n] = put(String(name));
      const reply = JSON.parse(module.UTF8ToString(module._qyx_opt_search_start(t, tn, o, on, n, index)));
      module._free(t);
      module._free(o);
      module._free(n);
      self.postMessage(reply.error ? { error: reply.error } : { index, found: reply.found, sweeps: reply.sweeps });
    } else if (message.start) {
      module = await createQyxOpt({ onTell: (json) => self.postMessage({ tell: JSON.parse(json) }) });
      const { toml, options, name, found = '' } = message.start;
      const [t, tn] = put(String(toml));
      const [o, on] = put(String(options));
      const [n] = put(String(name));
      const [f, fn] = put(String(found));
      const reply = JSON.parse(module.UTF8ToString(module._qyx_opt_search(t, tn, o, on, n, f, fn)));
      module._free(t);
      module._free(o);
      module._free(n);
      module._free(f);
      if (reply.error) {
        self.postMessage({ error: reply.error });
        return;
      }
      self.postMessage({ searched: reply });
      if (cancelled) module._qyx_opt_cancel();
      round();
    } else if (message.answers) {
      for (const { deck, output, failed } of message.answers) {
        const [d, dn] = put(String(deck));
        const [o, on] = put(String(output));
        module._qyx_opt_answer(d, dn, o, on, failed ? 1 : 0);
        module._free(d);
        module._free(o);
      }
      round();
    } else if (message.cancel) {
      cancelled = true;
      if (module) module._qyx_opt_cancel();
    }
  } catch (thrown) {
    self.postMessage({ error: `the optimiser failed: ${thrown && thrown.message ? thrown.message : String(thrown)}` });
  }
};
