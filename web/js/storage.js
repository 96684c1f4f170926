// The working design, kept in the browser's storage after every change so that a reload loses
// nothing; it stays until the user discards it.

const KEY = 'qyx-studio/working-design';

export function saveWorking(state) {
  try {
    localStorage.setItem(KEY, JSON.stringify({ version: 1, ...state }));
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
