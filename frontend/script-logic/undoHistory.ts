// Whole-document undo: the states left behind, newest last, with changes of one key that come
// less than the merge window apart counted as one step.

export interface UndoOptions {
  limit?: number;
  coalesceMs?: number;
}

export class UndoHistory<State> {
  past: State[] = [];
  future: State[] = [];
  lastKey: string | null = null;
  lastAt = 0;
  readonly limit: number;
  readonly coalesceMs: number;

  constructor(options: UndoOptions = {}) {
    this.limit = options.limit ?? 300;
    this.coalesceMs = options.coalesceMs ?? 1_000;
  }

  get canUndo(): boolean {
    return this.past.length > 0;
  }

  get canRedo(): boolean {
    return this.future.length > 0;
  }

  /** Notes that `state` is being left for a new one. */
  record(state: State, key: string | null = null, now: number = Date.now()): void {
    const merges = key !== null && key === this.lastKey && now - this.lastAt < this.coalesceMs;
    if (!merges) {
      this.past.push(state);
      if (this.past.length > this.limit) this.past.shift();
    }
    this.future = [];
    this.lastKey = key;
    this.lastAt = now;
  }

  /** The state to show instead of `current`, or null when there is nothing to undo. */
  undo(current: State): State | null {
    if (this.past.length === 0) return null;
    const previous = this.past.pop() as State;
    this.future.push(current);
    this.lastKey = null;
    return previous;
  }

  /** The state to show instead of `current`, or null when there is nothing to redo. */
  redo(current: State): State | null {
    if (this.future.length === 0) return null;
    const next = this.future.pop() as State;
    this.past.push(current);
    this.lastKey = null;
    return next;
  }

  clear(): void {
    this.past = [];
    this.future = [];
    this.lastKey = null;
  }
}

interface BlockLike {
  id: string;
  type: string;
}

/**
 * The block whose record alone changed between two documents, keeping its id and type (records
 * compared by identity), or null when the change is anything else.
 */
export function singleBlockEdit(before: { blocks: readonly BlockLike[] }, after: { blocks: readonly BlockLike[] }): string | null {
  if (before.blocks.length !== after.blocks.length) return null;
  let changed: string | null = null;
  for (let i = 0; i < before.blocks.length; i++) {
    const a = before.blocks[i];
    const b = after.blocks[i];
    if (a === b) continue;
    if (changed !== null || a.id !== b.id || a.type !== b.type) return null;
    changed = b.id;
  }
  return changed;
}

/** The merge key of a change on the editor road. */
export function editorRoadKey(before: { blocks: readonly BlockLike[] }, after: { blocks: readonly BlockLike[] }): string | null {
  const id = singleBlockEdit(before, after);
  return id === null ? null : `type:${id}`;
}
