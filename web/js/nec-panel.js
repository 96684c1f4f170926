// "Check in NEC-2": nec2c itself, run in a worker on the stepped deck of the working design; its
// figures are read by the engine and drawn beside QYX's. Cancel ends the worker.
//
// "NEC-2 follows the design": with it on, every edit ends the run in progress (its worker is
// terminated) and, once the edits have settled, a run on the design as it then is starts by
// itself. It is on by default for a deck nec2c runs in a few seconds in the page, of at most
// FOLLOW_SEGMENTS wire segments (bench/web_nec.mjs: 278 segments, the 12-element 2 m beam, take
// about 1 s, 326, the 20-element 70 cm beam, 1.1 s, and 765, the 35-element 2 m beam, 5.8 s);
// the user's own choice, once made, holds for every design.

import { runNec, deckSegments } from '../engine/nec.js';

export const FOLLOW_SEGMENTS = 500;
// how long the design must stay as it is before a following run starts, ms
export const SETTLE_MS = 600;
const CHOICE_KEY = 'qyx-studio/nec-follows';

function storedChoice() {
  try {
    const v = localStorage.getItem(CHOICE_KEY);
    return v === 'on' ? true : v === 'off' ? false : null;
  } catch {
    return null;
  }
}

export class NecPanel {
  // hooks: { deck() -> { text, design, band, key }, figures(output, design, band), result(figures, key) -> drawn,
  //          drawn() -> whether NEC's figures of the design as it is now are drawn }
  constructor(hooks) {
    this.hooks = hooks;
    this.run$ = document.getElementById('nec-run');
    this.cancel$ = document.getElementById('nec-cancel');
    this.follow$ = document.getElementById('nec-follow');
    this.followNote = document.getElementById('nec-follow-note');
    this.progress = document.getElementById('nec-progress');
    this.status = document.getElementById('nec-status');
    this.controller = null;
    this.timer = null;
    this.choice = storedChoice();
    this.run$.addEventListener('click', () => this.run());
    this.cancel$.addEventListener('click', () => this.controller?.abort());
    this.follow$.addEventListener('change', () => {
      this.choice = this.follow$.checked;
      try { localStorage.setItem(CHOICE_KEY, this.choice ? 'on' : 'off'); } catch { /* a preference only */ }
      clearTimeout(this.timer);
      this.timer = null;
      this.showFollow();
      // taken up, it runs at once on the design as it is, unless its figures are drawn already
      if (this.choice && !this.running && !this.hooks.drawn()) this.run({ follow: true });
    });
  }

  get running() { return this.controller !== null; }

  // The deck's wire segments, or null where the design gives no deck.
  segments() {
    try {
      return deckSegments(this.hooks.deck().text);
    } catch {
      return null;
    }
  }

  // Whether NEC-2 follows the design: the user's choice, else whether its deck is small enough.
  following(segments = this.segments()) {
    return this.choice ?? (segments !== null && segments <= FOLLOW_SEGMENTS);
  }

  showFollow(segments = this.segments()) {
    const on = this.following(segments);
    this.follow$.checked = on;
    this.followNote.textContent = this.choice !== null || segments === null ? ''
      : on ? `on for this design: ${segments} wire segments, a few seconds in nec2c`
        : `off for this design: ${segments} wire segments, more than the ${FOLLOW_SEGMENTS} nec2c runs in a few seconds; tick it to follow all the same`;
  }

  // The working design has changed (settled: an edit committed, an undo, a design opened;
  // not settled: a drag still going). Following, the run in progress is ended, and a new one
  // waits for the design to settle.
  changed({ settled = true } = {}) {
    // a drag's every frame: nothing to do unless a run or a wait is to be ended
    if (!settled && !this.running && this.timer === null) return;
    const segments = this.segments();
    const following = this.following(segments);
    this.showFollow(segments);
    clearTimeout(this.timer);
    this.timer = null;
    // a run that followed an earlier design, or any run where the design is followed now
    if (this.running && (following || this.followRun)) {
      this.superseded = true;
      this.controller.abort();
    }
    if (!following || !settled || this.hooks.drawn()) return;
    this.say('NEC-2 follows the design: it runs once the edits settle.');
    this.timer = setTimeout(() => { this.timer = null; this.run({ follow: true }); }, SETTLE_MS);
  }

  async run({ follow = false } = {}) {
    if (this.running) return;
    clearTimeout(this.timer);
    this.timer = null;
    let job;
    try {
      job = this.hooks.deck();
    } catch (e) {
      this.say(`No NEC-2 deck: ${e.message}`);
      return;
    }
    const controller = new AbortController();
    this.controller = controller;
    this.superseded = false;
    this.followRun = follow;
    this.run$.disabled = true;
    this.cancel$.disabled = false;
    this.progress.hidden = false;
    this.progress.removeAttribute('value');
    this.say(follow ? 'NEC-2 running on the design as it now is…' : 'NEC-2 running…');
    const started = performance.now();
    try {
      const { output } = await runNec(job.text, { signal: controller.signal, onProgress: p => this.show(p) });
      const figures = this.hooks.figures(output, job.design, job.band);
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      this.say(this.hooks.result(figures, job.key)
        ? `NEC-2 done in ${seconds} s: its figures are drawn dashed in red beside QYX's.`
        : `NEC-2 done in ${seconds} s, but the design changed while it ran: its figures are not drawn. Run it again to compare.`);
    } catch (e) {
      if (e?.name === 'AbortError') {
        this.say(!this.superseded ? 'NEC-2 cancelled.'
          : this.following() ? 'The design changed, so that NEC-2 run was ended: it runs again once the edits settle.'
            : 'The design changed, so the NEC-2 run that followed it was ended.');
      } else this.say(`NEC-2 failed: ${e?.message ?? e}`);
    } finally {
      if (this.controller === controller) {
        this.controller = null;
        this.run$.disabled = false;
        this.cancel$.disabled = true;
        this.progress.hidden = true;
      }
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
