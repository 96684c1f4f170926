// "Optimise": qyx-opt's goals and constraints as a form, the optimiser run in its worker on the
// working design, a progress bar with the best figures so far, and Cancel, which keeps the best
// design found. The start is pinned as a snapshot and the result applied as one edit; the report
// qyx-opt prints is shown below.

import { optimise, optionLines } from '../engine/optimiser.js';

const $ = id => document.getElementById(id);

// The form as qyx-opt's options, each named as its long option; what is left empty is left out,
// so that qyx-opt's own default (the start's figure, for a goal) holds.
export function formOptions() {
  const text = id => $(id).value.trim();
  const o = { gain: $('opt-gain').value, fb: text('opt-fb'), fr: text('opt-fr'), z0: text('opt-z0') };
  if ($('opt-match').value === 'matchable') {
    Object.assign(o, { matchable: true, 'r-low': text('opt-r-low'), 'r-high': text('opt-r-high'), 'x-max': text('opt-x-max') });
  } else {
    o.swr = text('opt-swr');
  }
  o.boom = $('opt-boom').value;
  if (o.boom === 'max') o['boom-max'] = text('opt-boom-max');
  Object.assign(o, {
    'min-spacing': text('opt-min-spacing'), step: text('opt-step'), freeze: text('opt-freeze').replace(/\s+/g, ''),
    'keep-order': $('opt-keep-order').checked, 'taper-directors': $('opt-taper-directors').checked,
    starts: text('opt-starts'), evaluations: text('opt-evaluations'), seed: text('opt-seed'),
  });
  if ($('opt-nec').checked) o['nec-runs'] = text('opt-nec-runs');
  else o['no-nec'] = true;
  return o;
}

export class OptimisePanel {
  // hooks: { start() -> { design, toml, name, key, analysis }, apply(resultToml, start) -> message,
  //          changed(key) -> bool, checkNec() }
  constructor(hooks) {
    this.hooks = hooks;
    this.controller = null;
    this.last = null;  // the last run's result, as the worker gave it
    this.form = $('opt-form');
    this.cancel$ = $('opt-cancel');
    this.run$ = $('opt-run');
    this.progress = $('opt-progress');
    this.status = $('opt-status');
    this.report = $('opt-report');
    this.form.addEventListener('submit', e => { e.preventDefault(); this.run(); });
    this.cancel$.addEventListener('click', () => this.controller?.abort());
    const shown = () => {
      const matchable = $('opt-match').value === 'matchable';
      for (const el of document.querySelectorAll('.opt-swr')) el.hidden = matchable;
      for (const el of document.querySelectorAll('.opt-matchable')) el.hidden = !matchable;
      document.querySelector('.opt-boom-max').hidden = $('opt-boom').value !== 'max';
      document.querySelector('.opt-nec-runs').hidden = !$('opt-nec').checked;
    };
    for (const id of ['opt-match', 'opt-boom', 'opt-nec']) $(id).addEventListener('change', shown);
    shown();
  }

  get running() { return this.controller !== null; }

  async run() {
    if (this.running) return;
    let job;
    try {
      job = this.hooks.start();
    } catch (e) {
      this.say(`Nothing to optimise: ${e.message}`);
      return;
    }
    const options = formOptions();
    this.controller = new AbortController();
    this.run$.disabled = true;
    this.cancel$.disabled = false;
    this.progress.hidden = false;
    this.progress.removeAttribute('value');
    this.say('Searching on QYX\'s model…');
    const budget = Number(options['nec-runs'] || 280);
    const started = performance.now();
    let figures = '';
    try {
      const result = await optimise(job.toml, optionLines(options), {
        name: job.name,
        signal: this.controller.signal,
        onProgress: p => {
          if (p.best?.line) figures = p.best.line;
          const stage = p.stage === 'search' || p.stage === 'grid' ? 'Searching on QYX\'s model' : 'Polishing in NEC-2';
          // the bar: the search's sweeps of its budget, then the polish's nec2c runs of theirs
          if (p.stage === 'nec polish') this.progress.value = Math.min(1, p.necRuns / Math.max(1, budget));
          else if (p.sweeps > 0) this.progress.value = Math.min(1, p.evaluations / p.sweeps);
          this.say(`${stage}: ${p.evaluations} sweeps, ${p.necRuns} nec2c runs${figures ? `; best: ${figures}` : ''}`);
        },
      });
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      this.last = result;
      if (result.cancelled) {
        if (!result.toml) {
          this.say('Cancelled before the search had a design to keep: the working design is as it was.');
          return;
        }
        this.show(`Cancelled during the search on QYX's model after ${result.evaluations} sweeps and ${seconds} s: ` +
          `the best design found so far is applied (${result.figures?.line ?? ''}); it was not checked in NEC-2.\n`);
      } else {
        this.show(result.report);
      }
      if (this.hooks.changed(job.key)) {
        this.say(`Done in ${seconds} s, but the working design changed while the optimiser ran: its result is not applied.`);
        return;
      }
      const applied = this.hooks.apply(result.toml, job);
      const verdict = result.cancelled || result.interrupted ? 'cancelled; the best design so far is applied'
        : result.goalsMet ? 'the goals are met' : 'no design found meets the goals; the best found is applied';
      this.say(`Optimised in ${seconds} s: ${verdict}. ${applied}`);
      // A polished result is checked in NEC-2 as the page checks any design, so that NEC's
      // curves of it are drawn beside QYX's.
      if (result.resultNec) this.hooks.checkNec?.();
    } catch (e) {
      this.say(`The optimiser refused: ${e?.message ?? e}`);
    } finally {
      this.controller = null;
      this.run$.disabled = false;
      this.cancel$.disabled = true;
      this.progress.hidden = true;
    }
  }

  show(text) {
    this.report.textContent = text;
    this.report.hidden = false;
  }

  say(message) { this.status.textContent = message; }
}
