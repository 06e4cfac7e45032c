// The one titled panel the dialogs open in. It takes focus and gives it back to its opener;
// "×", Escape or a press outside closes it, except while a full-window sheet is open.
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { sheetOpen } from "./sheet";
import "../styles/popover.css";

export interface PopoverProps {
  title: string;
  onClose(): void;
  wide?: boolean;
  /** An extra class for a panel with its own size or place. */
  className?: string;
  children?: ReactNode;
}

// Open panels, newest last: one Escape closes only the newest.
const openPanels: object[] = [];

const focusable = "input:not([disabled]), textarea:not([disabled]), select:not([disabled]), button:not([disabled]):not(.popover-close)";

/** What has focus now, unless that is nothing in particular. */
const focusedElement = (): HTMLElement | null => {
  const active = typeof document === "undefined" ? null : document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
};

export function Popover({ title, onClose, wide, className, children }: PopoverProps) {
  const panel = useRef<HTMLElement>(null);
  const titleId = useId();
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  // Read while rendering, before a field inside takes focus by itself.
  const [opener] = useState(focusedElement);

  useEffect(() => {
    const self = {};
    openPanels.push(self);
    const box = panel.current;
    // A field that took focus itself keeps it; else the marked one, else the first.
    const chosen = focusedElement();
    if (!(chosen && box?.contains(chosen))) {
      const first = box?.querySelector<HTMLElement>("[data-autofocus]") ?? box?.querySelector<HTMLElement>(focusable);
      (first ?? box)?.focus({ preventScroll: true });
    }

    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || sheetOpen()) return;
      if (openPanels[openPanels.length - 1] !== self) return;
      event.preventDefault();
      closeRef.current();
    };
    const onDown = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target || !target.isConnected || box?.contains(target) || sheetOpen()) return;
      // The status bar's buttons and the opener open and close their panels themselves; the page a
      // key opened the panel from is no toggle, so a press on it closes the panel.
      if (target.closest(".statusbar") || (opener && !opener.isContentEditable && opener.contains(target))) return;
      // A press in a newer panel belongs to that panel.
      if (target.closest(".popover")) return;
      closeRef.current();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("pointerdown", onDown, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("pointerdown", onDown, true);
      openPanels.splice(openPanels.indexOf(self), 1);
      const now = document.activeElement;
      const focusInside = !now || now === document.body || (box !== null && box.contains(now)) || !now.isConnected;
      if (!focusInside) return;
      // An opener that is gone (the palette, a closed menu) leaves focus to the page the writer was on.
      const back = opener?.isConnected ? opener : (document.querySelector<HTMLElement>(".ProseMirror") ?? document.getElementById("workspace"));
      back?.focus({ preventScroll: true });
    };
  }, [opener]);

  const classes = ["popover", wide ? "wide" : "", className ?? ""].filter(Boolean).join(" ");
  return (
    <section ref={panel} className={classes} role="dialog" aria-labelledby={titleId} tabIndex={-1}>
      <div className="popover-head">
        <h2 id={titleId}>{title}</h2>
        <button type="button" className="popover-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      <div className="popover-body">{children}</div>
    </section>
  );
}
