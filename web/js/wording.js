// The engine's refusals of an edit, worded for the page. The engine says them in qyx-batch's
// words, which name the file that sets a limit; a user editing a design that did not come from
// that kind of file never chose it, so the page names what the limit is for instead: a phased
// design stays within what qyx, the console program, loads.

const PAGE_WORDS = [
  [', so that the fixed-column design file can hold it', ', so that qyx, the console program, can load it'],
  [', so that the fixed-column design file does not show it as 0', ', so that qyx, the console program, does not load it as 0'],
];

export function pageWords(message, design) {
  let text = String(message);
  if (design?.format === 'fixed-column') return text;
  for (const [file, page] of PAGE_WORDS) text = text.replace(file, page);
  return text;
}
