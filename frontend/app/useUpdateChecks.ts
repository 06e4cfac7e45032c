// The automatic update check 15 s after start, and the manual one, each told its own way.
import { useCallback, useEffect } from "react";
import type { ToastSpec } from "../ui/Toast";
import { isNativeApp } from "./native";
import { automaticCheckDelayMs, checkForUpdates, updateCheckDue, updateOutcome, type UpdateTelling } from "./updates";

export interface UpdateTellers {
  setNotice(text: string): void;
  setToast(toast: ToastSpec): void;
  /** Writes what waits to be written; a restart waits for it. */
  writePending: { readonly current: () => Promise<unknown> };
}

export function useUpdateChecks({ setNotice, setToast, writePending }: UpdateTellers): () => void {
  const tell = useCallback((t: UpdateTelling) => {
    if (t.kind === "notice") return setNotice(t.text);
    const restart = t.restart;
    const run = () => void writePending.current().finally(() => void restart?.());
    setToast(restart ? { message: t.text, action: { label: "Restart now", run } } : { message: t.text });
  }, [writePending]);

  useEffect(() => {
    if (!isNativeApp()) return;
    const timer = setTimeout(() => {
      if (!updateCheckDue(Date.now())) return;
      void checkForUpdates().then((check) => {
        const telling = updateOutcome(check, false);
        if (telling) tell(telling);
      });
    }, automaticCheckDelayMs);
    return () => clearTimeout(timer);
  }, [tell]);

  return useCallback(() => {
    void checkForUpdates().then((check) => {
      const telling = updateOutcome(check, true);
      if (telling) tell(telling);
    });
  }, [tell]);
}
