// The signed-in account of one cloud address, re-read on demand.
import { useCallback, useEffect, useState } from "react";
import { activeAccountSession, type AccountSession } from "../sync/account";

/** `undefined` until the first answer; null when signed out or without an address. */
export function useAccount(cloudAddress: string | null): { account: AccountSession | null | undefined; refresh: () => void } {
  const [account, setAccount] = useState<AccountSession | null | undefined>(cloudAddress ? undefined : null);
  const [round, setRound] = useState(0);
  useEffect(() => {
    if (!cloudAddress) {
      setAccount(null);
      return;
    }
    let live = true;
    setAccount(undefined);
    activeAccountSession(cloudAddress).then(
      (session) => live && setAccount(session),
      () => live && setAccount(null),
    );
    return () => {
      live = false;
    };
  }, [cloudAddress, round]);
  const refresh = useCallback(() => setRound((n) => n + 1), []);
  return { account, refresh };
}
