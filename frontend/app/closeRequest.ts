// Leaving the page writes the work first: inside the app, quitting and the close button wait for
// the page to write storage and the project file (the host gives it 5 s); in a browser, hiding the
// page writes the draft.
import { useEffect, useRef } from "react";
import { invoke, listen } from "./native";

export const closeRequestedEvent = "close-requested";

export function useWriteOnLeave(native: boolean, writeAll: () => Promise<void>): void {
  const latest = useRef(writeAll);
  latest.current = writeAll;
  useEffect(() => {
    if (native) {
      return listen(closeRequestedEvent, () => {
        void latest.current()
          .catch(() => {})
          .finally(() => invoke("plugin:menu|close_ready").catch(() => {}));
      });
    }
    const hide = () => void latest.current().catch(() => {});
    window.addEventListener("pagehide", hide);
    return () => window.removeEventListener("pagehide", hide);
  }, [native]);
}
