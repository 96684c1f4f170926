// The working design, kept in the browser's storage after every change so that a reload loses
// nothing; it stays until the user discards it.

const KEY = 'qyx-studio/working-design';
// a kept state whose design the engine refuses, set aside until the user downloads or forgets it
const REFUSED_KEY = 'qyx-studio/refused-design';
// in this tab's session: the latest working design could not be kept (the storage was full)
const UNKEPT_KEY = 'qyx-studio/unkept';

// Keeps `state`, with the time it was kept, unless the storage holds it already: the same state
// written again (a reload, a tab opening) must not tell another tab that this one took over.
export function saveWorking(state) {
  try {
    const text = JSON.stringify({ version: 1, ...state });
    const old = localStorage.getItem(KEY);
    if (old) {
      const { keptAt, ...kept } = JSON.parse(old);
      if (JSON.stringify(kept) === text) return true;
    }
    localStorage.setItem(KEY, JSON.stringify({ version: 1, ...state, keptAt: Date.now() }));
    return true;
  } catch {
    return false;
  }
}

export function loadWorking() {
  try {
    const raw = localStorage.getItem(KEY);
    if (!raw) return null;
    const state = JSON.parse(raw);
    return state && state.version === 1 && state.design ? state : null;
  } catch {
    return null;
  }
}

export function discardWorking() {
  try { localStorage.removeItem(KEY); } catch { /* storage refused: nothing kept */ }
}

// Calls back when another tab of the page writes the working design.
export function onOtherTab(callback) {
  addEventListener('storage', e => { if (e.key === KEY && e.storageArea === localStorage) callback(); });
}

// Sets a kept state aside whose design cannot be opened, so that it is not lost; false where the
// storage refused (the working design's key then still holds it).
export function keepRefused(state) {
  try {
    localStorage.setItem(REFUSED_KEY, JSON.stringify(state));
    return true;
  } catch {
    return false;
  }
}

export function refusedWorking() {
  try {
    const raw = localStorage.getItem(REFUSED_KEY);
    return raw ? JSON.parse(raw) : null;
  } catch {
    return null;
  }
}

export function forgetRefused() {
  try { localStorage.removeItem(REFUSED_KEY); } catch { /* nothing kept */ }
}

// Marks (or, with false, clears) that this tab's latest working design is not in the storage;
// held in the session's storage, which a reload of the tab keeps.
export function markUnkept(unkept = true) {
  try {
    if (unkept) sessionStorage.setItem(UNKEPT_KEY, '1'); else sessionStorage.removeItem(UNKEPT_KEY);
  } catch { /* the status line has said it */ }
}

export function wasUnkept() {
  try { return sessionStorage.getItem(UNKEPT_KEY) === '1'; } catch { return false; }
}
