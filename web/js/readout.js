// The page's text readouts: the legend of the traces, the figures at the chosen frequency and
// the warnings.

const num = (v, digits) => (v === null || v === undefined || !Number.isFinite(v)) ? '–' : v.toFixed(digits);

function node(tag, textContent, attrs = {}) {
  const n = document.createElement(tag);
  if (textContent !== undefined) n.textContent = textContent;
  for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, v);
  return n;
}

export function legendItems(traces, remove) {
  return traces.map(t => {
    const li = node('li');
    const key = node('span', '', { class: `key${t.dash ? ' dashed' : ''}` });
    key.style.borderTopColor = t.colour;
    li.append(key, node('span', t.name));
    if (t.snapshot) {
      const b = node('button', '×', { type: 'button', 'aria-label': `remove ${t.name}`, title: `remove ${t.name}` });
      b.addEventListener('click', () => remove(t.snapshot));
      li.append(b);
    }
    return li;
  });
}

// Where QYX and NEC-2 stand further apart at a frequency than a builder should ignore. The
// accuracy guide measured QYX's gain within about 0.5 dB of NEC's on HF beams and short VHF
// beams, its F/B often several dB out, and its SWR optimistic: a gain apart by more than 0.5 dB,
// an F/B or F/R by more than 3 dB, or an SWR by more than 0.5 (or on the two sides of 2) is
// flagged beside the figures.
export const APART = { gain: 0.5, ratio: 3, swr: 0.5 };
const FIGURES = [
  ['gainDbi', 'gain', 'dB', APART.gain], ['fbDb', 'F/B', 'dB', APART.ratio], ['frDb', 'F/R', 'dB', APART.ratio],
  ['swr', 'SWR', '', APART.swr],
];

export function apartFigures(at) {
  const qyx = at.find(a => !a.trace.snapshot && a.trace.name === 'Working design')?.point;
  const nec = at.find(a => a.trace.name === 'NEC-2')?.point;
  if (!qyx || !nec || qyx.failed) return [];
  const out = [];
  for (const [key, name, unit, limit] of FIGURES) {
    const a = qyx[key], b = nec[key];
    if (!Number.isFinite(a) || !Number.isFinite(b)) continue;
    const straddles = key === 'swr' && (a <= 2) !== (b <= 2);
    if (Math.abs(a - b) > limit || straddles) out.push({ key, name, unit, qyx: a, nec: b, limit, straddles });
  }
  return out;
}

// The flags as sentences, for the list beside the figures.
export function apartNotes(at) {
  const mhz = at.find(a => a.trace.name === 'NEC-2')?.point?.mhz;
  return apartFigures(at).map(f => {
    const d = f.qyx - f.nec;
    const text = f.key === 'swr'
      ? `SWR: QYX ${f.qyx.toFixed(2)}, NEC-2 ${f.nec.toFixed(2)} at ${mhz.toFixed(3)} MHz` +
        (f.straddles ? ', on the two sides of 2' : `, apart by more than ${f.limit}`)
      : `${f.name}: QYX ${Math.abs(d).toFixed(2)} dB ${d > 0 ? 'above' : 'below'} NEC-2 at ${mhz.toFixed(3)} MHz (more than ${f.limit} dB)`;
    return node('li', text);
  });
}

// Across the band: for the gain and the F/B, the largest difference of QYX from NEC-2 at any
// sweep point, where it is more than the flag's limit (QYX's points and NEC's are the same 19).
export function bandApartNotes(qyxPoints, necPoints) {
  if (!qyxPoints || !necPoints) return [];
  const notes = [];
  for (const [key, name, , limit] of FIGURES.filter(f => f[0] === 'gainDbi' || f[0] === 'fbDb')) {
    let worst = null;
    qyxPoints.forEach((q, n) => {
      const a = q[key], b = necPoints[n]?.[key];
      if (q.failed || !Number.isFinite(a) || !Number.isFinite(b)) return;
      if (!worst || Math.abs(a - b) > Math.abs(worst.d)) worst = { d: a - b, mhz: q.mhz };
    });
    if (worst && Math.abs(worst.d) > limit) {
      notes.push(node('li', `across the band, ${name}: QYX up to ${Math.abs(worst.d).toFixed(2)} dB ${worst.d > 0 ? 'above' : 'below'} NEC-2 (at ${worst.mhz.toFixed(3)} MHz)`));
    }
  }
  return notes;
}

// The figures of each trace at `at`; NEC-2's cells flagged where it stands apart from QYX at
// the sweep points `apartAt`.
export function figuresRows(at, apartAt = at) {
  const apart = new Map(apartFigures(apartAt).map(f => [f.key, f]));
  const head = node('thead');
  const hr = node('tr');
  // The line to the shack's columns only where a trace has one.
  const lined = at.some(a => a.point?.shack);
  const heads = ['', 'MHz', 'gain dBi', 'dBd', 'F/B dB', 'F/R dB', 'BW E°', 'BW H°', 'feed R Ω', 'feed X Ω', 'SWR'];
  if (lined) heads.push('line loss dB', 'shack SWR');
  for (const h of heads) hr.append(node('th', h, { scope: 'col' }));
  head.append(hr);
  const body = node('tbody');
  for (const { trace, point: p } of at) {
    const tr = node('tr');
    const name = node('th', trace.name, { scope: 'row' });
    name.style.color = trace.colour;
    tr.append(name, node('td', num(p.mhz, 3)));
    if (p.failed) {
      const td = node('td', 'failed: an element current is zero', { colspan: lined ? 11 : 9 });
      tr.append(td);
    } else {
      for (const [v, d, key] of [[p.gainDbi, 2, 'gainDbi'], [p.gainDbd, 2], [p.fbDb, 2, 'fbDb'], [p.frDb, 2, 'frDb'], [p.beamwidthE, 1],
                                 [p.beamwidthH, 1], [p.zFeed?.r, 2], [p.zFeed?.x, 2], [p.swr, 2, 'swr']]) {
        const td = node('td', num(v, d));
        // NEC's figure where it stands apart from QYX's by more than a builder should ignore
        if (trace.name === 'NEC-2' && apart.has(key)) {
          td.classList.add('apart');
          td.title = 'apart from QYX by more than a builder should ignore';
        }
        tr.append(td);
      }
      if (lined) tr.append(node('td', num(p.shack?.totalLossDb, 2)), node('td', num(p.shack?.swr, 2)));
    }
    body.append(tr);
  }
  return [head, body];
}

// The warnings in the reader's own words, which name the element they concern.
export function warningItems(warnings) {
  return warnings.map(w => node('li', w.message));
}
