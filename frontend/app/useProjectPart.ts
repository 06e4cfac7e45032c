// React's view of the project store: a component re-renders only when the part (or the value it
// picks from the parts) it reads changes.
import { useCallback, useSyncExternalStore } from "react";
import type { PartName, ProjectStore } from "./projectStore";
import type { ProjectParts } from "./projectFile";

export function useProjectPart<K extends PartName>(store: ProjectStore, part: K): ProjectParts[K] {
  const subscribe = useCallback((fn: () => void) => store.subscribe(part, fn), [store, part]);
  return useSyncExternalStore(subscribe, () => store.get()[part]);
}

/**
 * A value picked from some parts; `pick` returns the same value (a part's own list, a boolean) while
 * what it reads is unchanged, so a change elsewhere in those parts re-renders nothing.
 */
export function useProjectValue<T>(store: ProjectStore, parts: readonly PartName[], pick: (p: ProjectParts) => T): T {
  const names = parts.join(",");
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const subscribe = useCallback((fn: () => void) => store.subscribe(parts, fn), [store, names]);
  return useSyncExternalStore(subscribe, () => pick(store.get()));
}
