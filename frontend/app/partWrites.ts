// The project's parts other than the script in browser storage: each written once its changes rest
// (a run of keys is one write, after the last key, so a keystroke never waits on a write of the whole
// production), at the latest `ceiling` ms after its first unwritten change, and at once on `flush`
// (the page hidden or left, a close, a save, a backup). A part read back from storage at start is
// not written back until it changes, or until it is found, in an idle moment, to differ from the text
// it was read from (its reader tidied it). A part changed while a stale start holds every write is
// written once the hold is let go.
import { batchedWrites, pageTimer, type WriteTimer } from "./batchedWrites";
import type { PartName, ProjectStore } from "./projectStore";
import { partKeys } from "./startup";

export type OtherPartName = Exclude<PartName, "document">;
export const otherPartNames: readonly OtherPartName[] = ["previs", "production", "budget", "later"];

/** How long the changes rest before they are written, and the most a write waits. */
export const partRestMs = 500;
export const partCeilingMs = 10_000;

export interface PartWritesEnv {
  store: Pick<ProjectStore, "get" | "listen">;
  /** Writes one part's value under its key; failures are reported by it, never thrown. */
  save(key: string, value: unknown): void;
  /** False while nothing may be written (a stale start inside the app). */
  canWrite(): boolean;
  timer?: WriteTimer;
}

export interface PartWrites {
  /** Writes every part still waiting, now. */
  flush(): void;
  pending(): boolean;
  /** Stops listening, after writing what waits. */
  stop(): void;
}

/**
 * Compares each part read back at start with the text it was read from, one part per idle moment once
 * `after` ms have passed, and calls `differs` for each stored otherwise than the app writes it.
 * `value` gives the part's start value, or undefined once it has changed (its change writes it).
 * Returns the cancel.
 */
export function checkReadBack<K extends string>(
  readBack: Partial<Record<K, string>>,
  value: (name: K) => unknown,
  differs: (name: K) => void,
  timer: WriteTimer = pageTimer,
  after = partRestMs,
): () => void {
  const left = Object.entries(readBack) as [K, string][];
  let handle: unknown = null;
  let cancelIdle: (() => void) | null = null;
  const check = () => {
    cancelIdle = null;
    const [name, text] = left.shift()!;
    const v = value(name);
    if (v !== undefined && JSON.stringify(v) !== text) differs(name);
    next();
  };
  const next = () => {
    handle = null;
    if (left.length === 0) return;
    handle = timer.set(() => {
      if (timer.whenIdle) cancelIdle = timer.whenIdle(check, 2_000);
      else check();
    }, after);
  };
  next();
  return () => {
    if (handle !== null) timer.clear(handle);
    cancelIdle?.();
    left.length = 0;
  };
}

/**
 * Starts writing the store's other parts; `unwritten` are those whose stored copy differs from the
 * start's, `readBack` the stored text of those read back as they are.
 */
export function startPartWrites(env: PartWritesEnv, unwritten: readonly PartName[], readBack: Partial<Record<PartName, string>> = {}): PartWrites {
  const writes = batchedWrites<OtherPartName>(
    (name) => {
      if (env.canWrite()) env.save(partKeys[name], env.store.get()[name]);
    },
    { wait: partCeilingMs, rest: partRestMs, timer: env.timer },
  );
  const isOther = (name: PartName): name is OtherPartName => name !== "document";
  writes.changed(unwritten.filter(isOther));
  // Parts changed while nothing may be written: written with the first change or flush after.
  const held = new Set<OtherPartName>();
  const changed = (names: readonly OtherPartName[]) => {
    if (!env.canWrite()) return void names.forEach((name) => held.add(name));
    writes.changed([...names, ...held]);
    held.clear();
  };
  const stop = env.store.listen((names) => changed(names.filter(isOther)));
  const begun = env.store.get();
  const others: Partial<Record<OtherPartName, string>> = {};
  for (const name of otherPartNames) if (readBack[name] !== undefined) others[name] = readBack[name];
  const stopChecks = checkReadBack(
    others,
    (name) => (env.store.get()[name] === begun[name] ? begun[name] : undefined),
    (name) => writes.changed([name]),
    env.timer,
  );
  const flush = () => {
    changed([]);
    writes.flush();
  };
  return {
    flush,
    pending: () => writes.pending() || held.size > 0,
    stop() {
      stop();
      stopChecks();
      flush();
    },
  };
}
