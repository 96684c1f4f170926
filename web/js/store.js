// The working design with its undo and redo history. A drag shows its changes as previews and
// becomes one step of the history when it ends.

const LIMIT = 300;

export class Store extends EventTarget {
  constructor() {
    super();
    this.design = null;
    this.past = [];
    this.future = [];
    this.dragStart = null;
    this.dirty = false;
  }

  // A design from outside (a file, an example, a new design): the history starts again.
  load(design, { dirty = false } = {}) {
    this.design = design;
    this.past = [];
    this.future = [];
    this.dragStart = null;
    this.dirty = dirty;
    this.emit('load');
  }

  change(design) {
    if (this.dragStart) this.preview(design); else this.commit(design, this.design);
  }

  preview(design) {
    if (!this.dragStart) this.dragStart = this.design;
    this.design = design;
    this.emit('preview');
  }

  endPreview() {
    if (!this.dragStart) return;
    const before = this.dragStart;
    this.dragStart = null;
    if (JSON.stringify(before) === JSON.stringify(this.design)) { this.emit('change'); return; }
    this.commit(this.design, before);
  }

  cancelPreview() {
    if (!this.dragStart) return;
    this.design = this.dragStart;
    this.dragStart = null;
    this.emit('change');
  }

  commit(design, before) {
    this.past.push(before);
    if (this.past.length > LIMIT) this.past.shift();
    this.future = [];
    this.design = design;
    this.dirty = true;
    this.emit('change');
  }

  get canUndo() { return this.past.length > 0; }
  get canRedo() { return this.future.length > 0; }

  undo() {
    if (!this.canUndo) return;
    this.future.push(this.design);
    this.design = this.past.pop();
    this.dirty = true;
    this.emit('change');
  }

  redo() {
    if (!this.canRedo) return;
    this.past.push(this.design);
    this.design = this.future.pop();
    this.dirty = true;
    this.emit('change');
  }

  emit(kind) { this.dispatchEvent(new CustomEvent('design', { detail: { kind } })); }
}
