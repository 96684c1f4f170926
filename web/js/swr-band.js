// The widest run of sweep points whose SWR is at or below a limit, each end placed where the
// straight line to the next point outside crosses the limit. A point without an SWR breaks a run
// and is not crossed. Returns null when no point reaches the limit.

export function swrBand(points, limit) {
  let best = null;
  let i = 0;
  const has = k => k >= 0 && k < points.length && points[k][1] !== null && Number.isFinite(points[k][1]);
  const ok = k => has(k) && points[k][1] <= limit;
  const cross = (inside, outside) => {
    const [f0, s0] = points[inside], [f1, s1] = points[outside];
    return f0 + (f1 - f0) * (limit - s0) / (s1 - s0);
  };
  while (i < points.length) {
    if (!ok(i)) { i++; continue; }
    let j = i;
    while (j + 1 < points.length && ok(j + 1)) j++;
    const lo = has(i - 1) ? cross(i, i - 1) : points[i][0];
    const hi = has(j + 1) ? cross(j, j + 1) : points[j][0];
    // a band given high edge first sweeps downwards: its run is still from the lower frequency
    const run = { lo: Math.min(lo, hi), hi: Math.max(lo, hi), width: Math.abs(hi - lo),
                  percent: Math.abs(hi - lo) / ((hi + lo) / 2) * 100,
                  fromLowEdge: i === 0, toHighEdge: j === points.length - 1 };
    if (!best || run.width > best.width) best = run;
    i = j + 1;
  }
  return best;
}
