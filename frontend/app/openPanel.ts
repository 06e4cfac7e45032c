// The one panel open over the page, by name: opening another closes it, and opening the open one
// again closes it.
import { useMemo, useState } from "react";

export type DialogName =
  | "view" | "backups" | "share" | "devices" | "title" | "rename" | "spelling" | "session" | "later" | "keys"
  | "whatsnew" | "checklist" | "feedback";

/** The dialogs, and the crash report offered at start or after an error. */
export type PanelName = DialogName | "crash" | "nexttime";

export interface OpenPanel {
  name: PanelName | null;
  open(name: PanelName): void;
  /** Opens `name`, or closes it when it is the one open. */
  toggle(name: PanelName): void;
  /** Opens `name` only when no panel is open. */
  offer(name: PanelName): void;
  close(): void;
}

export function useOpenPanel(initial: () => PanelName | null): OpenPanel {
  const [name, setName] = useState<PanelName | null>(initial);
  const act = useMemo(
    () => ({
      open: (n: PanelName) => setName(n),
      toggle: (n: PanelName) => setName((open) => (open === n ? null : n)),
      offer: (n: PanelName) => setName((open) => open ?? n),
      close: () => setName(null),
    }),
    [],
  );
  return useMemo(() => ({ name, ...act }), [name, act]);
}
