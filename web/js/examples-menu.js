// The bundled examples. The build writes them into web/examples.js, a plain script the page loads
// before its modules (a page opened from a local folder may run scripts but not fetch files).

export function loadExamples(select) {
  const list = Array.isArray(globalThis.qyxExamples) ? globalThis.qyxExamples : [];
  select.replaceChildren(...list.map(x => new Option(x.name, x.name)));
  if (!list.length) {
    select.add(new Option('(none bundled: run scripts/web)', ''));
    select.disabled = true;
  }
  return list;
}
