// The writer's preferences held by the application: read once from browser storage, written back
// whole after every change, and put on the page's root element at once, so a theme change swaps
// the stylesheet's tokens without re-rendering anything.
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { prefsKey, readPrefs, rootAttributes, type Prefs } from "./prefs";

function storage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

/** The stored preferences, each value checked. */
export function loadPrefs(from: Storage | undefined = storage()): Prefs {
  let text: string | null = null;
  try {
    text = from?.getItem(prefsKey) ?? null;
  } catch {
    text = null;
  }
  return readPrefs(text);
}

/** Sets the root element's theme, contrast and motion attributes. */
export function applyRootAttributes(prefs: Prefs, root: HTMLElement | undefined = globalThis.document?.documentElement): void {
  if (!root) return;
  for (const [name, value] of Object.entries(rootAttributes(prefs))) {
    if (value === null) root.removeAttribute(name);
    else if (root.getAttribute(name) !== value) root.setAttribute(name, value);
  }
}

export function usePrefs(): { prefs: Prefs; setPrefs: (changes: Partial<Prefs>) => void } {
  const [prefs, setState] = useState(loadPrefs);
  const latest = useRef(prefs);
  useLayoutEffect(() => applyRootAttributes(latest.current), []);
  const setPrefs = useCallback((changes: Partial<Prefs>) => {
    const next = { ...latest.current, ...changes };
    latest.current = next;
    applyRootAttributes(next);
    try {
      storage()?.setItem(prefsKey, JSON.stringify(next));
    } catch {
      // A preference that cannot be stored still applies in this window.
    }
    setState(next);
  }, []);
  return { prefs, setPrefs };
}

/** True when the root element or the system asks for reduced motion. */
export function prefersReducedMotion(): boolean {
  if (typeof document !== "undefined" && document.documentElement.getAttribute("data-motion") === "reduce") return true;
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}
