// The keys the window handles besides the menus: undo and redo (a text field outside the script
// page keeps its own), Save, and the writing aids' own shortcuts.
import { useEffect, useRef } from "react";
import { shortcutKey } from "../ui/shortcutKey";
import { isTypingInField } from "../writer/scriptCommands";

export interface WindowKeyRuns {
  undo(): void;
  redo(): void;
  save(): void;
  /** The aids' shortcuts; true when the key was theirs. */
  aids(key: string, shift: boolean): boolean;
}

export function useWindowKeys(runs: WindowKeyRuns): void {
  const latest = useRef(runs);
  latest.current = runs;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.metaKey || e.ctrlKey) || e.altKey) return;
      const key = shortcutKey(e);
      if (key === "z" || key === "y") {
        if (isTypingInField()) return;
        e.preventDefault();
        if (key === "y" || e.shiftKey) latest.current.redo();
        else latest.current.undo();
      } else if (key === "s" && !e.shiftKey) {
        e.preventDefault();
        latest.current.save();
      } else if (key !== null && latest.current.aids(key, e.shiftKey)) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
