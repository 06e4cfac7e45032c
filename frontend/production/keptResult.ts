// A derived value worked out once per change of what it reads, shared by every caller.

/**
 * `make` wrapped so that it runs again only when one of the inputs `reads` picks from its arguments
 * is another value than at the last call; otherwise the last result is handed back.
 */
export function keptResult<A extends readonly unknown[], R>(make: (...args: A) => R, reads: (...args: A) => readonly unknown[]): (...args: A) => R {
  let last: { inputs: readonly unknown[]; result: R } | undefined;
  return (...args: A) => {
    const inputs = reads(...args);
    if (last && last.inputs.length === inputs.length && last.inputs.every((v, i) => v === inputs[i])) return last.result;
    const result = make(...args);
    last = { inputs, result };
    return result;
  };
}

/**
 * How many items of a list carry each key `keyOf` gives (a pure function of the item), counted again
 * only for the items that are not the very ones at the same place in the list of the last call; a
 * list of another length is counted afresh. The map handed back is the kept one: read it before the
 * next call.
 */
export function keptKeyCounts<T>(keyOf: (item: T) => string): (list: readonly T[]) => ReadonlyMap<string, number> {
  let last: readonly T[] | undefined;
  const counts = new Map<string, number>();
  const add = (key: string, by: number) => {
    const n = (counts.get(key) ?? 0) + by;
    if (n === 0) counts.delete(key);
    else counts.set(key, n);
  };
  return (list) => {
    if (list === last) return counts;
    if (last && last.length === list.length) {
      for (let i = 0; i < list.length; i++) {
        if (list[i] === last[i]) continue;
        add(keyOf(last[i]), -1);
        add(keyOf(list[i]), 1);
      }
    } else {
      counts.clear();
      for (const item of list) add(keyOf(item), 1);
    }
    last = list;
    return counts;
  };
}

/**
 * A list sorted by `compare`, equal items in their order, where `compare` reads of an item only what
 * `sortKey` gives: sorted again only when an item that is not the very one at its place in the list of
 * the last call has another sort key, or the length changed; otherwise the last order is kept, with
 * the new items in it.
 */
export function keptSort<T>(compare: (a: T, b: T) => number, sortKey: (item: T) => unknown): (list: readonly T[]) => readonly T[] {
  let last: { list: readonly T[]; keys: unknown[]; order: number[]; sorted: readonly T[] } | undefined;
  return (list) => {
    if (last?.list === list) return last.sorted;
    const kept = last && last.list.length === list.length ? last : undefined;
    let same = kept !== undefined;
    for (let i = 0; same && i < list.length; i++) if (list[i] !== kept!.list[i] && sortKey(list[i]) !== kept!.keys[i]) same = false;
    const order = same ? kept!.order : list.map((_, i) => i).sort((a, b) => compare(list[a], list[b]) || a - b);
    const sorted = order.map((i) => list[i]);
    last = { list, keys: same ? kept!.keys : list.map(sortKey), order, sorted };
    return sorted;
  };
}
