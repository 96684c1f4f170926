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

export function figuresRows(at) {
  const head = node('thead');
  const hr = node('tr');
  for (const h of ['', 'MHz', 'gain dBi', 'dBd', 'F/B dB', 'F/R dB', 'BW E°', 'BW H°', 'feed R Ω', 'feed X Ω', 'SWR']) hr.append(node('th', h, { scope: 'col' }));
  head.append(hr);
  const body = node('tbody');
  for (const { trace, point: p } of at) {
    const tr = node('tr');
    const name = node('th', trace.name, { scope: 'row' });
    name.style.color = trace.colour;
    tr.append(name, node('td', num(p.mhz, 3)));
    if (p.failed) {
      const td = node('td', 'failed: an element current is zero', { colspan: 9 });
      tr.append(td);
    } else {
      for (const [v, d] of [[p.gainDbi, 2], [p.gainDbd, 2], [p.fbDb, 2], [p.frDb, 2], [p.beamwidthE, 1],
                            [p.beamwidthH, 1], [p.zFeed?.r, 2], [p.zFeed?.x, 2], [p.swr, 2]]) tr.append(node('td', num(v, d)));
    }
    body.append(tr);
  }
  return [head, body];
}

// The warnings in the reader's own words, which name the element they concern.
export function warningItems(warnings) {
  return warnings.map(w => node('li', w.message));
}
