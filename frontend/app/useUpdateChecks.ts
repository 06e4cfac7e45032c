// The automatic update check 15 s after start, and the manual one, each told its own way.
import { useCallback, useEffect } from "react";
import { isNativeApp } from "./native";
import { automaticCheckDelayMs, checkForUpdates, updateCheckDue, updateOutcome, type UpdateTelling } from "./updates";

export function useUpdateChecks(tell: (telling: UpdateTelling) => void): () => void {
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
