// A titled panel for the dialogs of this build, with the pop-over's behaviour: it takes focus and
// gives it back to its opener, and "×", Escape or a press outside it closes it.
import { useEffect, useId, useRef, type ReactNode } from "react";

interface Props {
  title: string;
  onClose: () => void;
  wide?: boolean;
  className?: string;
  children: ReactNode;
}

export function PanelStandIn({ title, onClose, wide, className, children }: Props) {
  const panel = useRef<HTMLElement>(null);
  const titleId = useId();
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const active = document.activeElement;
    const opener = active instanceof HTMLElement && active !== document.body ? active : null;
    const first = panel.current?.querySelector<HTMLElement>("input, textarea, select, button:not(.panel-close)");
    (first ?? panel.current)?.focus();
    const escape = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      e.preventDefault();
      close.current();
    };
    const outside = (e: PointerEvent) => {
      // A press on the opener is left to the opener, which closes what it opened.
      const target = e.target as Node;
      if (panel.current && !panel.current.contains(target) && !opener?.contains(target)) close.current();
    };
    window.addEventListener("keydown", escape);
    window.addEventListener("pointerdown", outside, true);
    return () => {
      window.removeEventListener("keydown", escape);
      window.removeEventListener("pointerdown", outside, true);
      if (opener?.isConnected) opener.focus();
    };
  }, []);

  return (
    <section
      ref={panel}
      role="dialog"
      aria-labelledby={titleId}
      tabIndex={-1}
      className={`popover${wide ? " wide" : ""}${className ? ` ${className}` : ""}`}
    >
      <header className="popover-head">
        <h2 id={titleId}>{title}</h2>
        <button type="button" className="panel-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </header>
      {children}
    </section>
  );
}
