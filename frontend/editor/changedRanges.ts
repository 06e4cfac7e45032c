// The ranges of the final document that a batch of transactions inserted or replaced.
import type { Transaction } from "prosemirror-state";

export interface ChangedRange {
  from: number;
  to: number;
}

export function changedRanges(trs: readonly Transaction[]): ChangedRange[] {
  let ranges: ChangedRange[] = [];
  for (const tr of trs) {
    for (const map of tr.mapping.maps) {
      const next: ChangedRange[] = ranges.map((r) => ({ from: map.map(r.from, -1), to: map.map(r.to, 1) }));
      map.forEach((_oldStart, _oldEnd, newStart, newEnd) => next.push({ from: newStart, to: newEnd }));
      ranges = next;
    }
  }
  return ranges;
}
