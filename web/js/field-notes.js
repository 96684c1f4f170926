// The notes a panel's form shows its refusals in: each field's own (the element its
// aria-describedby names) and the form's general one. A panel extends FieldNotes and sets
// `fields` (the inputs by the keys the engine's refusals name) and `general`.

const $ = id => document.getElementById(id);

export class FieldNotes {
  // `message` at `input` (marked invalid), or in the general note without one.
  show(input, message) {
    const note = input ? $(input.getAttribute('aria-describedby')) : this.general;
    if (input) input.setAttribute('aria-invalid', 'true');
    note.textContent = message;
    note.hidden = false;
  }

  clear(input) {
    input.removeAttribute('aria-invalid');
    const note = $(input.getAttribute('aria-describedby'));
    note.textContent = '';
    note.hidden = true;
  }

  clearAll() {
    for (const input of Object.values(this.fields)) this.clear(input);
    this.general.textContent = '';
    this.general.hidden = true;
  }
}
