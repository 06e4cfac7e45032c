// Writes of changed parts gathered into one: a part changed is written at most `wait` ms after its
// first unwritten change, however often it changes meanwhile, and at once when `flush` is called
// (the page hidden or left, the window asked to close).

export interface WriteTimer {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const pageTimer: WriteTimer = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface BatchedWrites<K extends string> {
  /** Marks the parts changed; the first unwritten change starts the wait. */
  changed(names: readonly K[]): void;
  /** Writes every changed part now, in the order they first changed. */
  flush(): void;
  /** Whether a change is waiting to be written. */
  pending(): boolean;
}

export function batchedWrites<K extends string>(write: (name: K) => void, wait = 400, timer: WriteTimer = pageTimer): BatchedWrites<K> {
  const waiting = new Set<K>();
  let handle: unknown = null;
  const flush = () => {
    if (handle !== null) timer.clear(handle);
    handle = null;
    const names = [...waiting];
    waiting.clear();
    for (const name of names) write(name);
  };
  return {
    changed(names) {
      for (const name of names) waiting.add(name);
      if (waiting.size > 0 && handle === null) handle = timer.set(flush, wait);
    },
    flush,
    pending: () => waiting.size > 0,
  };
}
