// "Match to the line": a hairpin or a 4:1 balun sized by the engine for the working design, as
// qyx-batch --match sizes it, applied as one step of the history; the sizing's lines shown while
// the design is the one sized; and "Remove match". A request the engine refuses is shown at the
// field it names (or under the buttons) and changes nothing.

import { parseNumber, shortest } from './design.js';
import { FieldNotes } from './field-notes.js';
import { local, unlocal } from './locale.js';

const $ = id => document.getElementById(id);

export class MatchPanel extends FieldNotes {
  // hooks: { design(), size(design, request) -> { design, figures }, change(design), message(e) }
  constructor(hooks) {
    super();
    this.hooks = hooks;
    this.form = $('match-form');
    this.fields = { 'match.kind': $('match-kind'), 'match.z0': $('match-z0'), 'match.wire': $('match-wire'),
                    'match.spacing': $('match-spacing') };
    this.general = $('match-error');
    this.sized = null; // { key, figures }: the last sizing, shown while the design is the one it gave
    this.form.addEventListener('submit', e => { e.preventDefault(); this.size(); });
    $('match-remove').addEventListener('click', () => this.remove());
    this.fields['match.kind'].addEventListener('change', () => this.showKind());
    for (const input of Object.values(this.fields)) input.addEventListener('input', () => this.clear(input));
    this.showKind();
  }

  showKind() {
    const hairpin = this.fields['match.kind'].value === 'hairpin';
    for (const k of ['match.wire', 'match.spacing']) this.fields[k].disabled = !hairpin;
  }

  size() {
    this.clearAll();
    const z0 = parseNumber(this.fields['match.z0'].value);
    if (z0.error || !(z0.value > 0)) {
      const text = this.fields['match.z0'].value.trim();
      this.show(this.fields['match.z0'], z0.error ? (text === '' ? 'A value is needed' : `“${text}” ${z0.error}`) : 'must be above 0 ohms');
      return;
    }
    const request = { kind: this.fields['match.kind'].value, z0: z0.value,
                      wire: unlocal(this.fields['match.wire'].value.trim()), spacing: unlocal(this.fields['match.spacing'].value.trim()) };
    let result;
    try {
      result = this.hooks.size(this.hooks.design(), request);
    } catch (e) {
      this.show(this.fields[e?.field] ?? null, this.hooks.message(e));
      return;
    }
    this.sized = { key: JSON.stringify(result.design), figures: result.figures };
    this.hooks.change(result.design);
  }

  remove() {
    this.clearAll();
    const design = this.hooks.design();
    if (!design.match) return;
    const bare = structuredClone(design);
    delete bare.match;
    this.hooks.change(bare);
  }

  // After every change of the working design: its match, said plainly, and the sizing's figures
  // while the design is the one sized. A design from outside that has a match gives the fields
  // its values.
  draw(design, kind) {
    const m = design.match;
    if (kind === 'load' && m) {
      this.clearAll();
      // a gamma or T is sized in nec2c, not in the page: the kind stays as it was
      if ([...this.fields['match.kind'].options].some((o) => o.value === m.kind)) this.fields['match.kind'].value = m.kind;
      this.fields['match.z0'].value = local(shortest(m.z0));
      if (m.kind === 'hairpin') {
        this.fields['match.wire'].value = `${local(shortest(m.wire))}${design.units}`;
        this.fields['match.spacing'].value = `${local(shortest(m.spacing))}${design.units}`;
      }
      this.showKind();
    }
    $('match-remove').disabled = !m;
    const state = $('match-state');
    if (!m) {
      state.textContent = 'This design has no match: the SWR and the charts are of the feed itself.';
    } else {
      // lengths to four figures, as a builder reads them
      const len = v => `${Number(v.toPrecision(4))} ${design.units}`;
      const line = `onto a ${shortest(m.z0)} Ω line`;
      const what = {
        hairpin: () => `a hairpin ${line}, ${len(m.wire)} wire at ${len(m.spacing)} centres, ${len(m.length)} from the feed to the short`,
        balun: () => `a ${shortest(m.ratio)}:1 balun ${line}`,
        gamma: () => `a gamma match ${line}, a ${len(m.rod_diameter)} rod at ${len(m.rod_spacing)} centres strapped ${len(m.rod_length)} from the centre, ${shortest(m.capacitance)} pF in series`,
        't-match': () => `a T match ${line}, ${len(m.rod_diameter)} rods at ${len(m.rod_spacing)} centres strapped ${len(m.rod_length)} each side, ${shortest(m.capacitance)} pF in each arm`,
        'quarter-wave': () => `a quarter-wave transformer ${line}, ${len(m.length)} of ${m.cable || `${shortest(m.cable_z0)} Ω cable`}`,
      }[m.kind]();
      const nec = m.kind === 'balun' ? 'through the balun\'s ratio' : `with the ${m.kind === 'quarter-wave' ? 'cable' : m.kind === 'hairpin' ? 'hairpin' : 'rods'} in its deck`;
      state.textContent = `This design has ${what}. The page sizes a match on QYX's feed impedance at the band centre; ` +
        `“Check in NEC-2” shows the line nec2c sees through it, ${nec}: its SWR, R and X, which may stand away from QYX's.`;
    }
    const figures = $('match-figures');
    const current = this.sized && this.sized.key === JSON.stringify(design);
    figures.hidden = !current;
    figures.textContent = current ? this.sized.figures : '';
  }
}
