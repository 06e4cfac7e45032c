// Writes of changed parts gathered into one: a part changed is written at most `wait` ms after its
// first unwritten change, however often it changes meanwhile, and at once when `flush` is called
// (the page hidden or left, the window asked to close). With `rest`, the write also waits until the
// changes have rested that long, so a run of keys is written once, after it, and the ceiling `wait`
// only comes into play for changes that never pause. Where the page has idle callbacks, the write
// waits for an idle moment in the last `idle` ms of the wait, so it seldom holds up a key.

export interface WriteTimer {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
  /** Calls `fn` when the page is idle, `timeout` ms at the latest; absent where there is no such call. */
  whenIdle?(fn: () => void, timeout: number): () => void;
  /** The time in ms, for the ceiling of a wait that rests; `Date.now` when absent. */
  now?(): number;
}

export const pageTimer: WriteTimer = {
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
  /** Marks the parts changed; the first unwritten change starts the wait, each one with `rest` puts it off. */
  changed(names: readonly K[]): void;
  /** Writes every changed part now, in the order they first changed. */
  flush(): void;
  /** Whether a change is waiting to be written. */
  pending(): boolean;
}

export interface BatchOptions {
  /** The most ms from the first unwritten change to its write. */
  wait?: number;
  timer?: WriteTimer;
  /** The last part of the wait in which an idle moment is waited for. */
  idle?: number;
  /** When set, the write waits for this many ms without a change (within `wait`). */
  rest?: number;
}

export function batchedWrites<K extends string>(write: (name: K) => void, options: BatchOptions = {}): BatchedWrites<K> {
  const { wait = 400, timer = pageTimer, idle = 150, rest } = options;
  const now = timer.now ?? (() => Date.now());
  const waiting = new Set<K>();
  let handle: unknown = null;
  let cancelIdle: (() => void) | null = null;
  let firstAt = 0;
  const disarm = () => {
    if (handle !== null) timer.clear(handle);
    cancelIdle?.();
    handle = null;
    cancelIdle = null;
  };
  const flush = () => {
    disarm();
    const names = [...waiting];
    waiting.clear();
    for (const name of names) write(name);
  };
  const whenIdle = timer.whenIdle;
  // Writes `ms` from now, in an idle moment of its last `idle` ms where the page has them.
  const arm = (ms: number) => {
    if (!whenIdle) return timer.set(flush, ms);
    const slack = Math.min(idle, ms);
    return timer.set(() => {
      cancelIdle = whenIdle(() => {
        cancelIdle = null;
        flush();
      }, slack);
    }, ms - slack);
  };
  return {
    changed(names) {
      const fresh = waiting.size === 0;
      for (const name of names) waiting.add(name);
      if (waiting.size === 0) return;
      if (fresh || handle === null) {
        firstAt = now();
        handle = arm(rest === undefined ? wait : Math.min(rest, wait));
        return;
      }
      if (rest === undefined) return;
      // Put off to `rest` after this change, never past the ceiling.
      const left = firstAt + wait - now();
      const ms = Math.min(rest, left);
      if (ms <= 0 || (ms <= idle && cancelIdle !== null)) return;
      disarm();
      handle = arm(ms);
    },
    flush,
    pending: () => waiting.size > 0,
  };
}
