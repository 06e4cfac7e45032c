// The one titled panel most dialogs open in.
import { useEffect, useId, useRef, type ReactNode } from "react";

export interface PopoverProps {
  title: string;
  onClose(): void;
  wide?: boolean;
  children?: ReactNode;
}

/** Escape anywhere closes it (not while the comparison sheet is open), as does a press outside it but for the status bar. */
export function Popover({ title, onClose, wide, children }: PopoverProps) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || document.querySelector(".compare-sheet")) return;
      event.preventDefault();
      closeRef.current();
    };
    const onDown = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target || panel.current?.contains(target)) return;
      if (target.closest(".status-bar, .compare-sheet")) return;
      closeRef.current();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("pointerdown", onDown, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("pointerdown", onDown, true);
    };
  }, []);

  return (
    <div ref={panel} className={wide ? "popover wide" : "popover"} role="dialog" aria-labelledby={titleId}>
      <header className="popover-head">
        <h2 id={titleId}>{title}</h2>
        <button type="button" className="popover-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </header>
      <div className="popover-body">{children}</div>
    </div>
  );
}
