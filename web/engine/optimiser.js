// The optimiser in the page: qyx-opt's search, NEC polish and report
// (qyx-opt.js, the same C++ compiled to WebAssembly with NLopt) run in Web
// Workers of its own (opt-worker.js), so that the page stays responsive: the
// search's starts side by side, one to a worker, then one worker for the
// search's end and the polish, whose nec2c runs go to nec2c's workers
// (nec-worker.js); as many workers at once as the machine has cores to
// spare. For the same design, options and seed the answer is the one qyx-opt
// gives, byte for byte.

import { necWorkerUrl } from './nec.js';

// Served, the worker is its own script beside this one; from a local folder
// it runs from a Blob of the same script with the module's ahead of it, both
// held as one string by opt-local.js (made by scripts/web-local).
let localWorker = null;
function workerUrl() {
  if (location.protocol !== 'file:') return Promise.resolve(new URL('./opt-worker.js', import.meta.url));
  localWorker ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = new URL('./opt-local.js', import.meta.url).href;
    script.onload = () => {
      const text = globalThis.qyxOptWorkerScript;
      if (typeof text === 'string') resolve(URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
      else reject(new Error('opt-local.js holds no worker script'));
    };
    script.onerror = () => reject(new Error('opt-local.js could not be loaded (scripts/web makes it)'));
    document.head.append(script);
  }).catch((error) => {
    localWorker = null;
    throw error;
  });
  return localWorker;
}

// Workers at once, for the search's starts and then for nec2c: every core
// but the one the page and the optimiser's own worker share, at least one.
export function necWorkers() {
  return Math.max(1, (navigator.hardwareConcurrency || 2) - 1);
}

// The options as the worker takes them: one "name=value" a line, each name
// a long option of qyx-opt (fb, swr, boom, step, keep-order, no-nec, ...);
// a flag is 1. Unset ones (undefined, null, '', false) are left out.
export function optionLines(options) {
  const lines = [];
  for (const [name, value] of Object.entries(options)) {
    if (value === undefined || value === null || value === '' || value === false) continue;
    lines.push(`${name}=${value === true ? 1 : String(value).trim()}`);
  }
  return lines.join('\n');
}

// Optimises the design whose TOML text is `toml` (its name in the report
// `name`) with qyx-opt's `options` (see optionLines). onProgress({ stage,
// evaluations, necRuns, decks, best, sweeps }) as it goes (necRuns as
// qyx-opt counts them, decks the one-frequency decks run, sweeps the
// search's at most); onBest({ toml, figures }) for
// each new best design of the search. Resolves to the worker's result
// ({ toml, report, goalsMet, interrupted, ... }); with `signal` aborted it
// ends early and resolves to its best so far: during the search the last
// best design told ({ cancelled: true, toml, figures, evaluations }),
// during the polish the optimiser's own interrupted result. Rejects with
// the options' or the design's fault in qyx-opt's words.
export async function optimise(toml, options, { name = 'design', onProgress, onBest, signal } = {}) {
  const url = await workerUrl();
  const lines = typeof options === 'string' ? options : optionLines(options);
  let found = '';
  const startsLine = /^starts=(\d+)$/m.exec(lines);
  const starts = startsLine ? Number(startsLine[1]) : 8;
  if (starts > 1 && starts <= 1000 && necWorkers() > 1) {
    // the starts searched side by side, each worker one at a time, as qyx-opt's threads do
    const apart = await searchApart(url, toml, lines, name, starts, { onProgress, onBest, signal });
    if (apart.cancelled) return apart;
    found = apart.found;
  }
  let pool = null;
  return new Promise((resolve, reject) => {
    const worker = new Worker(url);
    let stage = 'search';
    let best = null;
    let plan = null;  // { variables, sweeps }: the search's sweeps at most
    let evaluations = 0;
    let necRuns = 0;  // the NEC stage's runs of whole decks, as qyx-opt counts them
    let decks = 0;  // one-frequency decks run by nec2c's workers
    let busy = true;  // the worker is computing (the search or a round)
    let settled = false;
    const finish = (how, value) => {
      if (settled) return;
      settled = true;
      worker.terminate();
      pool?.close();
      signal?.removeEventListener('abort', onAbort);
      how(value);
    };
    const onAbort = () => {
      if (stage === 'search') {
        // the worker cannot be reached while it searches: it ends, and the best it told stands
        finish(resolve, { cancelled: true, stage, evaluations, toml: best?.toml ?? null, figures: best?.figures ?? null });
        return;
      }
      // the nec2c runs in hand end now; the round that ends the polish needs none of them
      pool?.close();
      worker.postMessage({ cancel: true });
      if (!busy) {
        busy = true;
        worker.postMessage({ answers: [] });
      }
    };
    signal?.addEventListener('abort', onAbort);
    worker.onerror = (event) => {
      event.preventDefault();
      finish(reject, new Error(`the optimiser could not be started: ${event.message || 'its worker failed to load'}`));
    };
    worker.onmessage = async (event) => {
      const m = event.data;
      if (m.tell?.progress) {
        evaluations = m.tell.progress.evaluations;
        necRuns = Math.max(necRuns, m.tell.progress.necRuns);
        onProgress?.({ ...m.tell.progress, necRuns, decks, sweeps: plan?.sweeps });
      } else if (m.tell?.plan) {
        plan = m.tell.plan;
      } else if (m.tell?.best) {
        best = m.tell.best;
        onBest?.(best);
      } else if (m.searched) {
        stage = m.searched.nec ? 'nec polish' : 'done';
      } else if (m.pending) {
        busy = false;
        if (signal?.aborted) {
          busy = true;
          worker.postMessage({ answers: [] });
          return;
        }
        if (!pool) {
          try {
            pool = new NecPool(await necWorkerUrl());
          } catch (e) {
            finish(reject, new Error(`nec2c could not be started: ${e.message}`));
            return;
          }
        }
        const answers = await Promise.all(m.pending.map(deck => pool.run(deck)));
        decks += answers.length;
        // cancelled meanwhile: the round that ends it is already asked for
        if (settled || signal?.aborted) return;
        busy = true;
        worker.postMessage({ answers });
      } else if (m.done) {
        finish(resolve, m.done);
      } else if (m.error) {
        finish(reject, new Error(m.error));
      }
    };
    worker.postMessage({ start: { toml, options: lines, name, found } });
  });
}

// Better(a, b) of the optimiser's scores (opt/candidate_score.cc): the order
// of the elements asked for first, then meeting the goals, then the gain.
const kFeasible = 1e-6;
const kGeometrySlack = 1e-6;
function better(a, b) {
  const inOrder = (s) => s.order <= kGeometrySlack;
  const feasible = (s) => s.excess <= kFeasible;
  if (inOrder(a) !== inOrder(b)) return inOrder(a);
  if (feasible(a) && feasible(b)) return a.gain > b.gain;
  if (feasible(a) !== feasible(b)) return feasible(a);
  return a.excess < b.excess || (a.excess === b.excess && a.gain > b.gain);
}

// The search's starts, each run alone by one of up to necWorkers() workers:
// { found } (the answers in the order of the starts, as the worker takes
// them), or with `signal` aborted { cancelled, toml, figures, evaluations }:
// the best design any start had found. Rejects with the options' fault.
function searchApart(url, toml, lines, name, starts, { onProgress, onBest, signal }) {
  return new Promise((resolve, reject) => {
    const workers = [];
    const answers = new Array(starts);
    const sweepsOf = new Array(starts).fill(0);  // each start's sweeps so far
    let next = 0;
    let done = 0;
    let best = null;
    let plan = null;
    let settled = false;
    const finish = (how, value) => {
      if (settled) return;
      settled = true;
      for (const w of workers) w.terminate();
      signal?.removeEventListener('abort', onAbort);
      how(value);
    };
    const evaluations = () => sweepsOf.reduce((a, b) => a + b, 0);
    const onAbort = () => finish(resolve, { cancelled: true, stage: 'search', evaluations: evaluations(),
                                            toml: best?.toml ?? null, figures: best?.figures ?? null });
    if (signal?.aborted) { onAbort(); return; }
    signal?.addEventListener('abort', onAbort);
    const give = (worker) => {
      if (next >= starts) return;
      worker.index = next++;
      worker.postMessage({ searchStart: { toml, options: lines, name, index: worker.index } });
    };
    for (let k = 0; k < Math.min(starts, necWorkers()); ++k) {
      const worker = new Worker(url);
      workers.push(worker);
      worker.onerror = (event) => {
        event.preventDefault();
        finish(reject, new Error(`the optimiser could not be started: ${event.message || 'its worker failed to load'}`));
      };
      worker.onmessage = (event) => {
        const m = event.data;
        if (m.tell?.plan) {
          plan ??= m.tell.plan;
        } else if (m.tell?.progress) {
          sweepsOf[worker.index] = m.tell.progress.evaluations;
          onProgress?.({ ...m.tell.progress, evaluations: evaluations(), necRuns: 0, decks: 0, sweeps: plan?.sweeps,
                         best: best?.figures ?? null });
        } else if (m.tell?.best) {
          if (!best || better(m.tell.best.score, best.score)) {
            best = m.tell.best;
            onBest?.(best);
          }
        } else if (m.error) {
          finish(reject, new Error(m.error));
        } else if (m.found !== undefined) {
          answers[m.index] = m.found;
          sweepsOf[m.index] = m.sweeps;
          done += 1;
          if (done === starts) {
            finish(resolve, { found: `${evaluations()}\n${answers.join('\n')}` });
            return;
          }
          give(worker);
        }
      };
      give(worker);
    }
  });
}

// nec2c's workers for one optimisation, necWorkers() of them, each kept for
// the whole run and given one deck after another (a worker started for each
// deck would spend longer starting than nec2c spends on a deck of one
// frequency). close() ends them, and any run in hand with them.
class NecPool {
  constructor(url) {
    this.url = url;
    this.idle = [];
    this.all = new Set();
    this.waiting = [];
    this.closed = false;
  }

  // { deck, output } or { deck, output: why, failed: true }.
  run(deck) {
    return new Promise((resolve) => {
      this.waiting.push({ deck, resolve });
      this.next();
    });
  }

  next() {
    while (!this.closed && this.waiting.length > 0) {
      let worker = this.idle.pop();
      if (!worker) {
        if (this.all.size >= necWorkers()) return;
        worker = new Worker(this.url);
        this.all.add(worker);
      }
      const { deck, resolve } = this.waiting.shift();
      const done = (answer) => {
        worker.onmessage = null;
        worker.onerror = null;
        resolve(answer);
        this.idle.push(worker);
        this.next();
      };
      worker.onmessage = (event) => {
        const m = event.data;
        if (m.progress) return;
        done(m.error ? { deck, output: m.error, failed: true } : { deck, output: m.output });
      };
      worker.onerror = (event) => {
        event.preventDefault();
        // a worker that failed is not used again
        worker.terminate();
        this.all.delete(worker);
        worker.onmessage = null;
        resolve({ deck, output: `nec2c could not be started: ${event.message || 'the worker failed to load'}`, failed: true });
        this.next();
      };
      worker.postMessage({ deck });
    }
  }

  // Ends every worker; the runs in hand and those waiting never answer.
  close() {
    this.closed = true;
    for (const w of this.all) w.terminate();
    this.all.clear();
    this.idle = [];
  }
}
