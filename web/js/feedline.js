// "Line to the shack": a coaxial cable of the engine's table and its length, put on the working
// design as its [feedline] through the one door (the engine's reader checks it), or taken off;
// each is one step of the history. What the reader refuses is shown at the field it names, in
// its words, and changes nothing.

import { parseNumber, shortest } from './design.js';
import { FieldNotes } from './field-notes.js';

const $ = id => document.getElementById(id);

export class FeedlinePanel extends FieldNotes {
  // hooks: { design(), cables: [{ name, z0, velocityFactor, datasheet }],
  //          change(design) -> DesignError or null, message(e) }
  constructor(hooks) {
    super();
    this.hooks = hooks;
    this.fields = { 'feedline.cable': $('feedline-cable'), 'feedline.length': $('feedline-length') };
    this.general = $('feedline-error');
    const select = this.fields['feedline.cable'];
    for (const c of hooks.cables) {
      const option = document.createElement('option');
      option.value = c.name;
      option.textContent = `${c.name} (${shortest(c.z0)} Ω, VF ${shortest(c.velocityFactor)})`;
      option.title = c.datasheet;
      select.append(option);
    }
    $('feedline-form').addEventListener('submit', e => { e.preventDefault(); this.apply(); });
    $('feedline-remove').addEventListener('click', () => this.remove());
    for (const input of Object.values(this.fields)) input.addEventListener('input', () => this.clear(input));
  }

  apply() {
    this.clearAll();
    const cable = this.fields['feedline.cable'].value;
    const typed = this.fields['feedline.length'].value.trim();
    // A bare number is in the design's units, as the TOML design takes it; a length with its
    // unit ("30m", "100ft") goes to the reader as it was typed.
    const number = parseNumber(typed);
    const length = !number.error ? number.value : typed;
    const candidate = structuredClone(this.hooks.design());
    candidate.feedline = { cable, length };
    const refusal = this.hooks.change(candidate);
    if (refusal) this.show(this.fields[refusal.field] ?? null, this.hooks.message(refusal));
  }

  remove() {
    this.clearAll();
    const design = this.hooks.design();
    if (!design.feedline) return;
    const bare = structuredClone(design);
    delete bare.feedline;
    this.hooks.change(bare);
  }

  // After every change of the working design: its line, said plainly. A design from outside that
  // has one gives the fields its values.
  draw(design, kind, named) {
    const line = design.feedline;
    if (kind === 'load' && line) {
      this.clearAll();
      this.fields['feedline.cable'].value = line.cable;
      this.fields['feedline.length'].value = typeof line.length === 'number' ? `${shortest(line.length)}${design.units}` : line.length;
    }
    $('feedline-remove').disabled = !line;
    $('feedline-state').textContent = line && named
      ? `The line to the shack: ${named}. The table and the figures give its loss and the impedance and SWR at the shack; the SWR chart draws the shack's SWR dotted.`
      : 'This design has no line to the shack: the SWR is that at the feed (or the match).';
  }
}
