// The open project: its five parts, the script's undo history and the parts riding on an undo
// state. Screens subscribe to the parts they draw; a change tells only the listeners of the parts
// it replaced, once, after every part of it is in place. A keystroke's change is in place at once;
// the project's listeners are told after the frame that shows it, the screens once typing pauses.
import { markRevisedBlocks, type ScriptDocument } from "../model";
import { remapComments } from "../script-logic/notes";
import { editorRoadKey, UndoHistory } from "../script-logic/undoHistory";
import type { ProjectParts } from "./projectFile";

export type PartName = keyof ProjectParts;
export type OtherParts = Omit<ProjectParts, "document">;
type OtherName = keyof OtherParts;

/** A change to other parts made as a function of their newest records, with its inverse. */
export interface PartsChange {
  apply(now: OtherParts): Partial<OtherParts>;
  revert(now: OtherParts): Partial<OtherParts>;
}

export interface ProjectStoreOptions {
  /** Called before a writer's change (a recorded step, undo, redo, or a screen's edit of another part) is shown. */
  recorded?: () => void;
  /** Runs `tell` once the page has drawn what the editor already shows; after the next frame by default. */
  later?: (tell: () => void) => void;
  /** Runs `tell` once typing pauses, each call putting off the one before; 250 ms after the last by default. */
  pause?: (tell: () => void) => void;
}

/** Runs the last `tell` it was given `ms` after the last call. */
export const afterPause = (ms: number): ((tell: () => void) => void) => {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return (tell) => {
    clearTimeout(timer);
    timer = setTimeout(tell, ms);
  };
};

/** After the next painted frame in a page, else in the next task. */
export const afterNextFrame = (tell: () => void): void => {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(tell, 0));
  else setTimeout(tell, 0);
};

export interface ProjectStore {
  /** The newest project. */
  get(): ProjectParts;
  /** Calls `fn` after any change to one of `parts`; returns the unsubscribe. */
  subscribe(parts: PartName | readonly PartName[], fn: () => void): () => void;
  /** Calls `fn` once per change with the names of the parts it replaced. */
  listen(fn: (changed: readonly PartName[]) => void): () => void;
  /** Records a new document as one undo step (or part of the running one, by its key); false when nothing changed. */
  commit(next: ScriptDocument, key?: string | null): boolean;
  /** A new document and other parts as one undo step: undo brings back all of them. */
  commitWithParts(next: ScriptDocument, others: Partial<OtherParts>): void;
  /**
   * A change to other parts as one undo step: undo reverts it on the records as they are then, so
   * edits made since stay; redo applies it again.
   */
  commitChange(change: PartsChange): void;
  /** Undo or redo; false when there is nothing to go back or forward to. */
  step(direction: "undo" | "redo"): boolean;
  /** Shows a document without an undo step (a project brought back at start). */
  show(next: ScriptDocument): void;
  /** Replaces other parts outside the undo history. */
  setOthers(others: Partial<OtherParts>): void;
  /** Applies `fn` to the newest record of one part. */
  update<K extends OtherName>(part: K, fn: (current: OtherParts[K]) => OtherParts[K]): void;
  /** The editor road: notes moved onto the new text, revision marks, then an undo step keyed by
   *  the one block that changed. Returns the document recorded. With `shown` (the script editor
   *  already shows it) it is the newest at once, `listen`'s listeners are told after the next
   *  frame (at the latest once typing pauses) and the parts' subscribers once typing pauses, or
   *  both with the next change. */
  edit(next: ScriptDocument, shown?: boolean): ScriptDocument;
  /** Tells now what the editor road still holds back. */
  flush(): void;
  undo(): void;
  redo(): void;
  /** The screens' updaters, each applied to the newest record of its part. */
  onProduction(fn: (current: OtherParts["production"]) => OtherParts["production"]): void;
  onPrevis(fn: (current: OtherParts["previs"]) => OtherParts["previs"]): void;
  onBudget(fn: (current: OtherParts["budget"]) => OtherParts["budget"]): void;
  onLater(items: OtherParts["later"]): void;
}

const otherNames: readonly OtherName[] = ["previs", "production", "budget", "later"];

export function createProjectStore(start: ProjectParts, options: ProjectStoreOptions = {}): ProjectStore {
  let parts = start;
  const history = new UndoHistory<ScriptDocument>();
  // Undo states at which the other four parts change too: as they were, or by a change to apply
  // on the way to that state (`to`) and its inverse for the way back (`back`).
  type Moved = { to: PartsChange["apply"]; back: PartsChange["apply"] };
  const attached = new WeakMap<ScriptDocument, OtherParts | Moved>();
  const byPart = new Map<PartName, Set<() => void>>();
  const all = new Set<(changed: readonly PartName[]) => void>();

  const othersNow = (): OtherParts => {
    const { document: _d, ...o } = parts;
    return o;
  };

  const later = options.later ?? afterNextFrame;
  const pause = options.pause ?? afterPause(250);
  // Parts changed by the editor road and not told yet: to `listen`'s listeners, and to the parts'
  // subscribers (the screens, which draw the whole window again).
  let heldListeners = new Set<PartName>();
  let heldReaders = new Set<PartName>();
  let waiting = false;

  const tellReaders = (changed: readonly PartName[]) => {
    const told = new Set<() => void>();
    for (const k of changed) for (const fn of byPart.get(k) ?? []) told.add(fn);
    for (const fn of told) fn();
  };
  const tellListeners = (changed: readonly PartName[]) => {
    if (changed.length > 0) for (const fn of [...all]) fn(changed);
  };
  // what the road held back is told with a change, never after it
  const withHeld = (changed: readonly PartName[], held: Set<PartName>): PartName[] => [...changed, ...[...held].filter((k) => !changed.includes(k))];
  const flushReaders = () => {
    const changed = [...heldReaders];
    heldReaders = new Set();
    tellReaders(changed);
  };
  const flushListeners = () => {
    const changed = [...heldListeners];
    heldListeners = new Set();
    tellListeners(changed);
  };
  const flush = () => {
    flushReaders();
    flushListeners();
  };

  /** Puts every changed part in place, then tells each listener once (with `hold`, later). */
  const apply = (change: Partial<ProjectParts>, hold = false) => {
    const changed = (Object.keys(change) as PartName[]).filter((k) => change[k] !== undefined && change[k] !== parts[k]);
    if (changed.length === 0) return;
    const next = { ...parts };
    for (const k of changed) (next as Record<PartName, unknown>)[k] = change[k];
    parts = next;
    if (hold) {
      for (const k of changed) heldListeners.add(k), heldReaders.add(k);
      if (!waiting) {
        waiting = true;
        later(() => {
          waiting = false;
          flushListeners();
        });
      }
      // a page that draws no frame (hidden) still tells its listeners, once typing pauses
      pause(flush);
      return;
    }
    const readers = withHeld(changed, heldReaders);
    const listeners = withHeld(changed, heldListeners);
    heldReaders = new Set();
    heldListeners = new Set();
    tellReaders(readers);
    tellListeners(listeners);
  };

  /** One undo step: the document, and with it any other parts, which undo brings back too. */
  const record = (next: ScriptDocument, key: string | null, others?: Partial<OtherParts>, hold = false): boolean => {
    const current = parts.document;
    if (next === current) return false;
    options.recorded?.();
    if (others) attached.set(current, othersNow());
    history.record(current, key);
    apply({ ...(others && pickOthers(others)), document: next }, hold);
    return true;
  };

  const step = (direction: "undo" | "redo"): boolean => {
    const current = parts.document;
    const target = direction === "undo" ? history.undo(current) : history.redo(current);
    if (target === null) return false;
    options.recorded?.();
    const others = attached.get(target);
    if (others) {
      attached.delete(target);
      attached.set(current, "to" in others ? { to: others.back, back: others.to } : othersNow());
    }
    apply({ ...(others && "to" in others ? pickOthers(others.to(othersNow())) : others), document: target });
    return true;
  };
  const update = <K extends OtherName>(part: K, fn: (current: OtherParts[K]) => OtherParts[K]) => {
    const current = parts[part];
    const next = fn(current);
    if (next === current) return;
    options.recorded?.();
    apply({ [part]: next });
  };

  return {
    get: () => parts,
    subscribe(names, fn) {
      const list = typeof names === "string" ? [names] : names;
      for (const k of list) {
        let set = byPart.get(k);
        if (!set) byPart.set(k, (set = new Set()));
        set.add(fn);
      }
      return () => list.forEach((k) => byPart.get(k)?.delete(fn));
    },
    listen(fn) {
      all.add(fn);
      return () => void all.delete(fn);
    },
    commit: (next, key = null) => record(next, key),
    commitWithParts(next, others) {
      if (!record(next, null, others)) apply(pickOthers(others));
    },
    commitChange(change) {
      const current = parts.document;
      // The step needs a state of its own; the script's text is the same.
      const next = { ...current };
      options.recorded?.();
      attached.set(current, { to: change.revert, back: change.apply });
      history.record(current, null);
      apply({ ...pickOthers(change.apply(othersNow())), document: next });
    },
    step,
    show: (next) => apply({ document: next }),
    setOthers: (others) => apply(pickOthers(others)),
    update,
    edit(next, shown = false) {
      const current = parts.document;
      const marked = markRevisedBlocks(current, remapComments(current, next));
      record(marked, editorRoadKey(current, marked), undefined, shown);
      return marked;
    },
    flush,
    undo: () => void step("undo"),
    redo: () => void step("redo"),
    onProduction: (fn) => update("production", fn),
    onPrevis: (fn) => update("previs", fn),
    onBudget: (fn) => update("budget", fn),
    onLater: (items) => {
      if (items === parts.later) return;
      options.recorded?.();
      apply({ later: items });
    },
  };
}

/** The newest parts, read through `current` by callbacks and timers made earlier. */
export const newestParts = (store: ProjectStore): { readonly current: ProjectParts } => ({
  get current() {
    return store.get();
  },
});

const pickOthers = (o: Partial<OtherParts>): Partial<OtherParts> => {
  const out: Partial<Record<OtherName, unknown>> = {};
  for (const k of otherNames) if (o[k] !== undefined) out[k] = o[k];
  return out as Partial<OtherParts>;
};
