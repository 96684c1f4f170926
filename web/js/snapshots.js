// The colours of the traces, and the pinned snapshots overlaid in every chart.

export const CURRENT = { name: 'Working design', colour: '#1565c0' };
export const NEC = { colour: '#c62828', dash: '6 3' };
const PALETTE = ['#2e7d32', '#ef6c00', '#6a1b9a', '#00838f', '#ad1457', '#6d4c41'];

export class Snapshots {
  constructor() { this.list = []; this.count = 0; }

  pin(design, analysis) {
    const used = new Set(this.list.map(s => s.colour));
    const colour = PALETTE.find(c => !used.has(c)) ?? PALETTE[this.count % PALETTE.length];
    this.count += 1;
    const snap = { id: this.count, name: `Snapshot ${this.count}`, colour, design: structuredClone(design), analysis };
    this.list.push(snap);
    if (this.list.length > PALETTE.length) this.list.shift();
    return snap;
  }

  remove(id) { this.list = this.list.filter(s => s.id !== id); }

  toJSON() { return this.list.map(({ id, name, colour, design }) => ({ id, name, colour, design })); }

  restore(saved) {
    this.list = (saved ?? []).map(s => ({ ...s, analysis: null }));
    this.count = Math.max(0, ...this.list.map(s => s.id));
  }
}
