// "Check in NEC-2": nec2c itself, run in a worker on the stepped deck of the working design; its
// figures are read by the engine and drawn beside QYX's. Cancel ends the worker.

import { runNec } from '../engine/nec.js';

export class NecPanel {
  // hooks: { deck() -> { text, design, key }, figures(output, design), result(figures, key) -> drawn }
  constructor(hooks) {
    this.hooks = hooks;
    this.run$ = document.getElementById('nec-run');
    this.cancel$ = document.getElementById('nec-cancel');
    this.progress = document.getElementById('nec-progress');
    this.status = document.getElementById('nec-status');
    this.controller = null;
    this.run$.addEventListener('click', () => this.run());
    this.cancel$.addEventListener('click', () => this.controller?.abort());
  }

  get running() { return this.controller !== null; }

  async run() {
    if (this.running) return;
    let job;
    try {
      job = this.hooks.deck();
    } catch (e) {
      this.say(`No NEC-2 deck: ${e.message}`);
      return;
    }
    this.controller = new AbortController();
    this.run$.disabled = true;
    this.cancel$.disabled = false;
    this.progress.hidden = false;
    this.progress.removeAttribute('value');
    this.say('NEC-2 running…');
    const started = performance.now();
    try {
      const { output } = await runNec(job.text, { signal: this.controller.signal, onProgress: p => this.show(p) });
      const figures = this.hooks.figures(output, job.design);
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      this.say(this.hooks.result(figures, job.key)
        ? `NEC-2 done in ${seconds} s: its figures are drawn dashed in red beside QYX's.`
        : `NEC-2 done in ${seconds} s, but the design changed while it ran: its figures are not drawn. Run it again to compare.`);
    } catch (e) {
      this.say(e?.name === 'AbortError' ? 'NEC-2 cancelled.' : `NEC-2 failed: ${e?.message ?? e}`);
    } finally {
      this.controller = null;
      this.run$.disabled = false;
      this.cancel$.disabled = true;
      this.progress.hidden = true;
    }
  }

  // Progress as a fraction, a { done, total } count or a percentage, whichever the runner gives.
  show(p) {
    let fraction = null;
    if (typeof p === 'number') fraction = p > 1 ? p / 100 : p;
    else if (p && Number.isFinite(p.done) && p.total > 0) fraction = p.done / p.total;
    else if (p && Number.isFinite(p.fraction)) fraction = p.fraction;
    if (fraction === null) this.progress.removeAttribute('value');
    else this.progress.value = Math.max(0, Math.min(1, fraction));
  }

  say(message) { this.status.textContent = message; }
}
