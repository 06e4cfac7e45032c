// The smallest change that turns a collaborative text into a new text, cut only between code points.
import type * as Y from "yjs";

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/** One deletion and one insertion at most, so typing elsewhere in the same text survives. */
export function spliceText(text: Y.Text, next: string): void {
  const old = text.toString();
  if (old === next) return;
  const max = Math.min(old.length, next.length);
  let prefix = 0;
  while (prefix < max && old.charCodeAt(prefix) === next.charCodeAt(prefix)) prefix++;
  // A prefix ending on a high surrogate would split its pair.
  if (prefix > 0 && isHigh(old.charCodeAt(prefix - 1))) prefix--;
  let suffix = 0;
  const room = max - prefix;
  while (suffix < room && old.charCodeAt(old.length - 1 - suffix) === next.charCodeAt(next.length - 1 - suffix)) suffix++;
  // A suffix starting on a low surrogate would split its pair.
  if (suffix > 0 && isLow(old.charCodeAt(old.length - suffix))) suffix--;
  const removed = old.length - prefix - suffix;
  if (removed > 0) text.delete(prefix, removed);
  const inserted = next.slice(prefix, next.length - suffix);
  if (inserted) text.insert(prefix, inserted);
}
