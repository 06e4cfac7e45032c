// A list of per-scene records held steady while the parts a reader needs stay the same.
import { useRef } from "react";

/**
 * The list as first seen while it holds the same scenes, each with the same `parts` (by identity),
 * in whatever order: an edited breakdown moves to the end of the list.
 */
export function useSteadyList<T extends { sceneId: string }>(list: readonly T[], parts: (item: T) => readonly unknown[]): readonly T[] {
  // The list handed out, and the newest list seen (compared with the next one).
  const kept = useRef({ shown: list, seen: list });
  const { shown, seen } = kept.current;
  const same = seen === list || (seen.length === list.length && sameItems(seen, list, parts));
  kept.current = { shown: same ? shown : list, seen: list };
  return kept.current.shown;
}

/** Whether `list` holds the scenes of `was`, each once, each with the same `parts`, in any order. */
export function sameItems<T extends { sceneId: string }>(was: readonly T[], list: readonly T[], parts: (item: T) => readonly unknown[]): boolean {
  const sameParts = (old: T, x: T) => {
    if (old === x) return true;
    const a = parts(old);
    const b = parts(x);
    return a.every((v, k) => v === b[k]);
  };
  // Most often the scenes stand where they stood.
  if (was.every((old, i) => old.sceneId === list[i].sceneId)) return was.every((old, i) => sameParts(old, list[i]));
  const before = new Map(was.map((x) => [x.sceneId, x]));
  if (before.size !== was.length) return false;
  const seen = new Set<string>();
  return list.every((x) => {
    const old = before.get(x.sceneId);
    if (old === undefined || seen.has(x.sceneId)) return false;
    seen.add(x.sceneId);
    return sameParts(old, x);
  });
}
