// Leaving the page writes the work first: inside the app, quitting and the close button wait for
// the page to write storage and the project file (the host gives it 5 s); in a browser, hiding the
// page writes the draft. The field being typed in is left first, so one that stores what it holds on
// leaving (a money cell) has stored it.
import { useEffect, useRef } from "react";
import { invoke, listen } from "./native";

export const closeRequestedEvent = "close-requested";

/** Leaves the focused form field, so what it holds on leaving is stored before the page goes; the script page keeps its focus. */
export function leaveFocusedField(): void {
  const field = document.activeElement;
  if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement || field instanceof HTMLSelectElement) field.blur();
}

export function useWriteOnLeave(native: boolean, writeAll: () => Promise<void>): void {
  const latest = useRef(writeAll);
  latest.current = writeAll;
  useEffect(() => {
    if (native) {
      return listen(closeRequestedEvent, () => {
        leaveFocusedField();
        void latest.current()
          .catch(() => {})
          .finally(() => invoke("plugin:menu|close_ready").catch(() => {}));
      });
    }
    const hide = () => {
      leaveFocusedField();
      void latest.current().catch(() => {});
    };
    window.addEventListener("pagehide", hide);
    return () => window.removeEventListener("pagehide", hide);
  }, [native]);
}
