// Designs in and out: the file picker, dropping a file on the page, and saving as downloads.

// open(file, others): the first file given, and any others (which the page does not open).
export function onFiles(input, body, open) {
  input.addEventListener('change', () => {
    const [file, ...others] = input.files ?? [];
    if (file) open(file, others);
    input.value = '';
  });
  let depth = 0;
  body.addEventListener('dragenter', e => { if (hasFiles(e)) { depth++; body.classList.add('dropping'); e.preventDefault(); } });
  body.addEventListener('dragleave', () => { if (--depth <= 0) { depth = 0; body.classList.remove('dropping'); } });
  body.addEventListener('dragover', e => { if (hasFiles(e)) e.preventDefault(); });
  body.addEventListener('drop', e => {
    depth = 0;
    body.classList.remove('dropping');
    const [file, ...others] = e.dataTransfer?.files ?? [];
    if (!file) return;
    e.preventDefault();
    open(file, others);
  });
}

function hasFiles(e) {
  return [...(e.dataTransfer?.types ?? [])].includes('Files');
}

export function download(name, text, type = 'text/plain') {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

// A file name for saving: the name the design came from, else one made from its label.
export function stemOf(name, label) {
  const fromName = name ? name.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '') : '';
  const stem = fromName || label.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
  return stem || 'design';
}

// Why a design cannot be saved as a .maa file, as qyx-batch --convert says it; '' where it can.
export function maaRefusal(design) {
  return design.feed.kind === 'phased'
    ? 'A phased design cannot be a .maa file: the layout has no phasing line (a single-fed design converts)'
    : '';
}

// What of the design a .maa file has no place for, in the words of a sentence.
export function leftOutOfMaa(design) {
  return [design.boom && 'the boom mounting', design.feed?.gap !== undefined && 'the feed gap',
          design.match && 'the match', design.feedline && 'the line to the shack',
          design.analysis?.model && 'the analysis model'].filter(Boolean);
}
