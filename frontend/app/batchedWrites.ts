// Writes of changed parts gathered into one: a part changed is written at most `wait` ms after its
// first unwritten change, however often it changes meanwhile, and at once when `flush` is called
// (the page hidden or left, the window asked to close). Where the page has idle callbacks, the write
// waits for an idle moment in the last `idle` ms of the wait, so it seldom holds up a key.

export interface WriteTimer {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
  /** Calls `fn` when the page is idle, `timeout` ms at the latest; absent where there is no such call. */
  whenIdle?(fn: () => void, timeout: number): () => void;
}

const pageTimer: WriteTimer = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  whenIdle:
    typeof requestIdleCallback === "function"
      ? (fn, timeout) => {
          const id = requestIdleCallback(fn, { timeout });
          return () => cancelIdleCallback(id);
        }
      : undefined,
};

export interface BatchedWrites<K extends string> {
  /** Marks the parts changed; the first unwritten change starts the wait. */
  changed(names: readonly K[]): void;
  /** Writes every changed part now, in the order they first changed. */
  flush(): void;
  /** Whether a change is waiting to be written. */
  pending(): boolean;
}

export function batchedWrites<K extends string>(write: (name: K) => void, wait = 400, timer: WriteTimer = pageTimer, idle = 150): BatchedWrites<K> {
  const waiting = new Set<K>();
  let handle: unknown = null;
  let cancelIdle: (() => void) | null = null;
  const flush = () => {
    if (handle !== null) timer.clear(handle);
    cancelIdle?.();
    handle = null;
    cancelIdle = null;
    const names = [...waiting];
    waiting.clear();
    for (const name of names) write(name);
  };
  const whenIdle = timer.whenIdle;
  const arm = () => {
    if (!whenIdle) return timer.set(flush, wait);
    const slack = Math.min(idle, wait);
    return timer.set(() => {
      cancelIdle = whenIdle(() => {
        cancelIdle = null;
        flush();
      }, slack);
    }, wait - slack);
  };
  return {
    changed(names) {
      for (const name of names) waiting.add(name);
      if (waiting.size > 0 && handle === null) handle = arm();
    },
    flush,
    pending: () => waiting.size > 0,
  };
}
