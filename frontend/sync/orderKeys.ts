// Positions of a shared list's items as keys kept apart from the items: each key a fraction in base 62
// that sorts by plain code-unit order, so an insert or a move sets the keys of what moved and nothing
// else, and two people moving one item leave it once, where the later key puts it.
import { compareText } from "./jsonText";

const digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const base = digits.length;
const digitOf = (ch: string | undefined): number => (ch === undefined ? 0 : digits.indexOf(ch));
// Keys grow by about a character every five inserts at one place: room for tens of thousands.
const maxKeyLength = 8192;

/** Whether a value is a key this module makes: base-62 digits, not ending in "0". */
export function isOrderKey(value: unknown): value is string {
  if (typeof value !== "string" || value.length === 0 || value.length > maxKeyLength || value.endsWith("0")) return false;
  for (const ch of value) if (digits.indexOf(ch) < 0) return false;
  return true;
}

// The digits strictly between fractions a (or 0 when empty) and b (or 1 when null).
function midpoint(a: string, b: string | null): string {
  if (b !== null) {
    let n = 0;
    while (n < b.length && (a[n] ?? "0") === b[n]) n++;
    if (n > 0) return b.slice(0, n) + midpoint(a.slice(n), b.slice(n));
  }
  const da = digitOf(a[0]);
  const db = b === null ? base : digitOf(b[0]);
  if (db - da > 1) return digits[Math.round((da + db) / 2)];
  // Neighbouring digits: b's first digit alone lies between when b goes on, else go one digit deeper.
  if (b !== null && b.length > 1) return b[0];
  return digits[da] + midpoint(a.slice(1), null);
}

// The next key after `a` at the list's end: one digit up where there is room, so a list written from
// start to end grows its keys by a character every 61 items, not every five.
function stepUp(a: string): string {
  const d = digitOf(a[0]);
  return d < base - 1 ? digits[d + 1] : digits[d] + stepUp(a.slice(1));
}

/** A key strictly between `a` and `b` (null: the list's start or end); `a` must sort before `b`. */
export function keyBetween(a: string | null, b: string | null): string {
  if (a !== null && b !== null && compareText(a, b) >= 0) throw new Error("Order keys out of order");
  return a !== null && b === null ? stepUp(a) : midpoint(a ?? "", b);
}

/** `n` keys in order strictly between `a` and `b`, their lengths growing with the log of `n`. */
export function keysBetween(a: string | null, b: string | null, n: number): string[] {
  if (n <= 0) return [];
  if (n === 1) return [keyBetween(a, b)];
  if (a !== null && b !== null && compareText(a, b) >= 0) throw new Error("Order keys out of order");
  // halves, so many keys at once stay short
  const mid = midpoint(a ?? "", b);
  const left = Math.floor((n - 1) / 2);
  return [...keysBetween(a, mid, left), mid, ...keysBetween(mid, b, n - 1 - left)];
}

/** Orders items by key, then id; items without a usable key come last, by id. */
export function compareOrder(a: { id: string; key: string | undefined }, b: { id: string; key: string | undefined }): number {
  if (a.key !== undefined && b.key !== undefined) return compareText(a.key, b.key) || compareText(a.id, b.id);
  if (a.key === undefined && b.key !== undefined) return 1;
  if (b.key === undefined && a.key !== undefined) return -1;
  return compareText(a.id, b.id);
}

/**
 * Which of `n` items belong to the longest run, in list order, of items that take part and each read
 * after the one before it (patience sorting, n log n).
 */
export function longestRun(n: number, takesPart: (i: number) => boolean, readsBefore: (i: number, j: number) => boolean): boolean[] {
  const tails: number[] = [];
  const before = new Array<number>(n).fill(-1);
  for (let i = 0; i < n; i++) {
    if (!takesPart(i)) continue;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (readsBefore(tails[mid], i)) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) before[i] = tails[lo - 1];
    tails[lo] = i;
  }
  const kept = new Array<boolean>(n).fill(false);
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = before[i]) kept[i] = true;
  return kept;
}

/**
 * The keys to set so that `ids` read in this order: the longest run of items that already read in
 * this order (by key, then id) keeps its keys, every other item (moved, new, or with no usable key)
 * gets a key between its kept neighbours. Of two items with one key (two people inserting at one
 * place at once), one is re-keyed only when something goes between them.
 */
export function reorderKeys(ids: readonly string[], keyOf: (id: string) => string | undefined): Map<string, string> {
  const keys = ids.map((id) => {
    const key = keyOf(id);
    return isOrderKey(key) ? key : undefined;
  });
  // Whether item i reads before item j, both with usable keys.
  const readsBefore = (i: number, j: number): boolean => {
    const byKey = compareText(keys[i]!, keys[j]!);
    return byKey < 0 || (byKey === 0 && compareText(ids[i], ids[j]) < 0);
  };
  // Longest subsequence already in read order among the items with usable keys.
  const kept = longestRun(ids.length, (i) => keys[i] !== undefined, readsBefore);

  const out = new Map<string, string>();
  let i = 0;
  let lower: string | null = null;
  while (i < ids.length) {
    if (kept[i]) {
      lower = keys[i]!;
      i++;
      continue;
    }
    // A kept item with the lower bound's own key leaves no room: it joins the run.
    let j = i;
    while (j < ids.length && (!kept[j] || keys[j] === lower)) j++;
    const upper = j < ids.length ? keys[j]! : null;
    const fresh = keysBetween(lower, upper, j - i);
    for (let k = i; k < j; k++) out.set(ids[k], fresh[k - i]);
    i = j;
  }
  return out;
}
