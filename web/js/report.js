// The printable report: the working design on one page, as a builder takes it to the bench or
// files it with the beam. Made from the page as it stands when it is printed (Print report, or
// the browser's own Print): a heading with the design's figures, the beam drawn to scale, the
// curves across the band, the E- and H-plane patterns at the slider's frequency, and the cut
// sheet exactly as qyx-batch --cut-sheet prints it, its type sized so that it fits the page
// (css/print.css lays the page out, A4 or Letter, portrait).

// The views copied into the report, by the page's ids: the curves, each cell one or two charts,
// then the patterns.
const CELLS = [['chart-gain'], ['chart-fb'], ['chart-swr'], ['chart-rx', 'chart-fr'], ['polar-e'], ['polar-h']];

// The height the cut sheet has on the page, and the widest it may be, in points: what
// css/print.css leaves it of a Letter page (the shorter of A4 and Letter; 11 in less the margins
// and the parts above it) and of the narrower, A4's 210 mm less the margins.
const SHEET_HEIGHT_PT = 330;
const SHEET_WIDTH_PT = 530;
const COLUMN_GAP_PT = 14;
// DejaVu Sans Mono's advance, a share of its size; and the line height the sheet is set in
const CHAR_EM = 0.602;
const LINE_EM = 1.15;
const LARGEST_PT = 8;
const SMALLEST_PT = 3;

// A copy of a view to print: an SVG as it is drawn, a canvas (a chart library's) as a picture.
function copyOf(node) {
  if (!node) return null;
  const picture = canvas => {
    const img = document.createElement('img');
    img.src = canvas.toDataURL('image/png');
    img.alt = canvas.getAttribute('aria-label') ?? '';
    return img;
  };
  if (node instanceof HTMLCanvasElement) return picture(node);
  const copy = node.cloneNode(true);
  copy.removeAttribute('id');
  const from = node.querySelectorAll?.('canvas') ?? [];
  const to = copy.querySelectorAll?.('canvas') ?? [];
  from.forEach((c, k) => to[k].replaceWith(picture(c)));
  return copy;
}

// The type size (points) and the number of columns the cut sheet fits the page in: one column
// where its lines fit it at the largest size, else two, each line of the sheet wrapped where it
// is wider than its column.
export function sheetLayout(text) {
  const all = text.replace(/\n$/, '').split('\n');
  const lines = all.map(l => l.length);
  // the table's rows (which start with a space, as the notes above them do not) must not wrap
  // in a column: a row wrapped would read as another element
  const widestRow = Math.max(0, ...all.filter(l => l.startsWith(' ')).map(l => l.trimEnd().length));
  const fits = (size, columns) => {
    const width = (SHEET_WIDTH_PT - (columns - 1) * COLUMN_GAP_PT) / columns;
    const chars = Math.floor(width / (CHAR_EM * size));
    const rows = lines.reduce((n, l) => n + Math.max(1, Math.ceil(l / chars)), 0);
    return Math.ceil(rows / columns) * size * LINE_EM <= SHEET_HEIGHT_PT && widestRow <= chars;
  };
  for (let size = LARGEST_PT; size >= SMALLEST_PT; size = Math.round((size - 0.1) * 10) / 10) {
    if (fits(size, 1)) return { size, columns: 1 };
    if (fits(size, 2)) return { size, columns: 2 };
  }
  return { size: SMALLEST_PT, columns: 2 };
}

// Makes the report in `root` from the page as it is: `heading` the design's label, `lines` the
// sentences under it, `cutSheet` the cut sheet's text.
export function buildReport(root, { heading, lines, cutSheet }) {
  const node = (tag, attrs = {}, text) => {
    const n = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, v);
    if (text !== undefined) n.textContent = text;
    return n;
  };
  const head = node('header', { class: 'report-head' });
  const words = node('div', { class: 'report-words' });
  words.append(node('h1', {}, heading), ...lines.map(l => node('p', {}, l)));
  const beam = node('div', { class: 'report-beam' });
  const boom = copyOf(document.getElementById('boom'));
  if (boom) beam.append(boom);
  head.append(words, beam);

  const plots = node('div', { class: 'report-plots' });
  for (const ids of CELLS) {
    const cell = node('div', { class: `report-cell${ids.length > 1 ? ' stacked' : ''}` });
    for (const id of ids) {
      const copy = copyOf(document.getElementById(id));
      if (copy) cell.append(copy);
    }
    if (cell.childElementCount) plots.append(cell);
  }

  const sheet = node('section', { class: 'report-sheet', 'aria-label': 'Cut sheet' });
  const { size, columns } = sheetLayout(cutSheet);
  const pre = node('pre', {}, cutSheet);
  pre.style.fontSize = `${size}pt`;
  pre.style.columnCount = String(columns);
  pre.dataset.columns = String(columns);
  sheet.append(pre);
  root.replaceChildren(head, plots, sheet);
}
