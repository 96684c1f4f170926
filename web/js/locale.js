// Numbers as the user's language writes them: where it puts a comma before the decimals
// (navigator.language, through Intl.NumberFormat), the page's fields show "12,5" and take both
// "12,5" and "12.5"; elsewhere a comma there is refused with a word on how to write it. Digits
// are never grouped in either.

export function decimalMarkOf(language) {
  try {
    return new Intl.NumberFormat(language || undefined).formatToParts(1.5).find(p => p.type === 'decimal')?.value ?? '.';
  } catch {
    return '.';
  }
}

export const DECIMAL_MARK = decimalMarkOf(globalThis.navigator?.language);
export const COMMA = DECIMAL_MARK === ',';

// A number's decimal text (as shortest() writes it) as the user's language writes it.
export const local = text => (COMMA ? String(text).replace('.', ',') : String(text));

// The text the user typed, with a decimal comma read as the point where their language writes one.
export const unlocal = text => (COMMA ? String(text).replace(',', '.') : String(text));
