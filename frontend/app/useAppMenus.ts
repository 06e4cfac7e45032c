// The menus at the edges of the page: inside the app the native bar, rebuilt only when the menus'
// JSON changes; in a plain browser the few keys that run entries by their action ids.
import { useEffect, useRef } from "react";
import { shortcutKey, type KeyInput } from "../ui/shortcutKey";
import { eventAccelerator, installNativeMenu, menuActions, menusJson, normalizeAccelerator, type MenuSpec } from "./menus";

/** The action id a browser key runs, of those the menus hold; none for any other key. */
export function browserKeyAction(event: KeyInput, has: (id: string) => boolean): string | null {
  if (!event.metaKey && !event.ctrlKey) return null;
  const key = shortcutKey(event);
  let id: string | null = null;
  if (key === "f" && !event.shiftKey) id = event.altKey ? "Edit/Find/Find and Replace…" : "Edit/Find/Find…";
  else if (key === "g") id = event.shiftKey ? "Edit/Find/Find Previous" : "Edit/Find/Find Next";
  else if (key === "/") id = "Help/Keyboard Shortcuts";
  else if (key === "j") id = "Edit/Go to Scene…";
  else if (key === ";") id = "Edit/Spelling/Check Spelling…";
  else if (key === "r" && event.shiftKey) id = has("View/Table Read") ? "View/Table Read" : "View/Stop Table Read";
  return id !== null && has(id) ? id : null;
}

/**
 * The entry a Ctrl+Alt key belongs to inside the app, enabled or not. The web view would type such a
 * key into the script (it reads Ctrl+Alt as AltGr) and never hand it to the native bar, so the page
 * takes it: none for other keys.
 */
export function ctrlAltEntry(event: KeyInput, menus: readonly MenuSpec[]): MenuSpec | null {
  if (!event.ctrlKey || !event.altKey || event.metaKey) return null;
  const pressed = eventAccelerator(event);
  if (pressed === null) return null;
  for (const entry of menuActions(menus).values()) if (entry.keys && normalizeAccelerator(entry.keys) === pressed) return entry;
  return null;
}

/** Runs the entry of an action id in the newest menus; false when there is none or it is disabled. */
export function runMenuAction(menus: readonly MenuSpec[], id: string): boolean {
  const entry = menuActions(menus).get(id);
  if (!entry?.run || entry.enabled === false) return false;
  entry.run();
  return true;
}

export function useAppMenus(menus: readonly MenuSpec[], native: boolean): void {
  const latest = useRef(menus);
  latest.current = menus;
  const json = native ? menusJson(menus) : "";

  useEffect(() => {
    if (native) installNativeMenu(latest.current, (id) => void runMenuAction(latest.current, id));
  }, [native, json]);

  useEffect(() => {
    if (!native) return;
    // After the page's own handlers: a key one of them took is left alone.
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const entry = ctrlAltEntry(e, latest.current);
      if (!entry) return;
      e.preventDefault();
      if (entry.enabled !== false) entry.run?.();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [native]);

  useEffect(() => {
    if (native) return;
    const onKey = (e: KeyboardEvent) => {
      if (!e.metaKey && !e.ctrlKey) return;
      const actions = menuActions(latest.current);
      const has = (id: string) => {
        const entry = actions.get(id);
        return entry !== undefined && entry.enabled !== false && entry.run !== undefined;
      };
      const id = browserKeyAction(e, has);
      if (id === null) return;
      e.preventDefault();
      actions.get(id)!.run!();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [native]);
}
