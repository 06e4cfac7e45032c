// A titled panel over the work for the writer's dialogs: Escape or a press outside closes it,
// except while a full-window sheet ([data-sheet]) is open over it.
import { useEffect, useRef, type ReactNode } from "react";
import { sheetOpen } from "./sheet";
import "../styles/writer-tools.css";

export function DialogFrame({ title, wide, onClose, children }: { title: string; wide?: boolean; onClose: () => void; children: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || sheetOpen()) return;
      e.stopPropagation();
      close.current();
    };
    const onPress = (e: MouseEvent) => {
      const target = e.target as Element | null;
      if (!target || box.current?.contains(target) || sheetOpen() || target.closest(".status-bar")) return;
      close.current();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("mousedown", onPress, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("mousedown", onPress, true);
    };
  }, []);
  return (
    <div ref={box} className={wide ? "dialog-frame wide" : "dialog-frame"} role="dialog" aria-label={title}>
      <header className="dialog-head">
        <h2>{title}</h2>
        <button type="button" className="dialog-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </header>
      <div className="dialog-body">{children}</div>
    </div>
  );
}
