// The top bar's stand-in Script menu: fixing all formatting slips and spelling.
import { useEffect, useState } from "react";
import { keyHint } from "../editor/elementLabels";

export interface ScriptMenuProps {
  fixable: number;
  onFixAll(): void;
  spellingOn: boolean;
  onToggleSpelling(): void;
  onCheckSpelling(): void;
}

export function fixAllLabel(n: number): string {
  if (n === 0) return "Fix Formatting Problems";
  return `Fix ${n} Formatting ${n === 1 ? "Problem" : "Problems"}`;
}

export function ScriptMenu({ fixable, onFixAll, spellingOn, onToggleSpelling, onCheckSpelling }: ScriptMenuProps) {
  const [open, setOpen] = useState(false);

  // Ctrl+; (Cmd+; on the Mac) opens the spelling dialog from anywhere in the window.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.metaKey || e.ctrlKey) || e.altKey || e.shiftKey || e.key !== ";") return;
      e.preventDefault();
      onCheckSpelling();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onCheckSpelling]);

  const choose = (run: () => void) => () => {
    setOpen(false);
    run();
  };
  return (
    <div className="file-menu script-menu">
      <button type="button" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        Script
      </button>
      {open && (
        <div role="menu" className="menu" onKeyDown={(e) => e.key === "Escape" && setOpen(false)}>
          <button type="button" role="menuitem" disabled={fixable === 0} onClick={choose(onFixAll)}>
            {fixAllLabel(fixable)}
          </button>
          <div role="group" aria-label="Spelling" className="versions">
            <button type="button" role="menuitem" onClick={choose(onCheckSpelling)}>
              Check Spelling…<span className="menu-key">{keyHint(";")}</span>
            </button>
            <button type="button" role="menuitemcheckbox" aria-checked={spellingOn} onClick={choose(onToggleSpelling)}>
              <span className="menu-check" aria-hidden="true">{spellingOn ? "✓" : ""}</span>
              Check Spelling While Typing
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
