// The project's parts other than the script in browser storage: each written once its changes rest
// (a run of keys is one write, after the last key, so a keystroke never waits on a write of the whole
// production), at the latest `ceiling` ms after its first unwritten change, and at once on `flush`
// (the page hidden or left, a close, a save, a backup). A part read back from storage at start is
// not written back until it changes.
import { batchedWrites, type WriteTimer } from "./batchedWrites";
import type { PartName, ProjectStore } from "./projectStore";
import { partKeys } from "./startup";

export type OtherPartName = Exclude<PartName, "document">;
export const otherPartNames: readonly OtherPartName[] = ["previs", "production", "budget", "later"];

/** How long the changes rest before they are written, and the most a write waits. */
export const partRestMs = 500;
export const partCeilingMs = 5_000;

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

/** Starts writing the store's other parts; `unwritten` are those whose stored copy differs from the start's. */
export function startPartWrites(env: PartWritesEnv, unwritten: readonly PartName[]): PartWrites {
  const writes = batchedWrites<OtherPartName>(
    (name) => {
      if (env.canWrite()) env.save(partKeys[name], env.store.get()[name]);
    },
    { wait: partCeilingMs, rest: partRestMs, timer: env.timer },
  );
  const isOther = (name: PartName): name is OtherPartName => name !== "document";
  writes.changed(unwritten.filter(isOther));
  const stop = env.store.listen((names) => writes.changed(names.filter(isOther)));
  return {
    flush: writes.flush,
    pending: writes.pending,
    stop() {
      stop();
      writes.flush();
    },
  };
}
