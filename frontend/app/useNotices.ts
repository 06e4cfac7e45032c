// The workspace's notice and the toast: notices sent by any part of the front end, storage
// trouble, and at start what storage could not give, with the project brought back from its
// project file when the browser's copy was stale.
import { useEffect, useRef, useState, type MutableRefObject } from "react";
import { createToastSlot } from "../ui/Toast";
import { loadProject } from "./native";
import { cutNotice, noticeEvent } from "./notices";
import { onStorageTrouble } from "./persistence";
import type { ProjectStore } from "./projectStore";
import { browserStorage, secureKeys, secureState, secureUnreadable, type SecureState } from "./secureStorage";
import { readPointer, recoverFromProjectFile, type StartingProject } from "./startup";

export const notices = {
  storageFull:
    "Couldn't keep a copy of your work in this browser: its storage is full. Your work is still here in this window; Save a Copy keeps a copy.",
  keychain:
    "The keychain couldn't be opened, so the encrypted copy of your project in this browser was left as it was. Your changes stay in this window and go to the project file when it can be reached.",
  keychainPlain:
    "The keychain couldn't be opened, so your project is kept in this browser without encryption until the keychain is back. Your changes stay in this window and go to the project file when it can be reached.",
  unreadableScript: "Your script in this browser couldn't be read, so the sample script opened. The stored copy was kept aside.",
  unreadablePart: "Part of your project in this browser couldn't be read and opened empty. The stored copy was kept aside.",
  recovered: "The copy of your project in this browser was out of date, so it was brought back from its project file.",
} as const;

/**
 * What the workspace says at start about storage. Without the keychain, an encrypted copy stored
 * earlier is left as it was; with none stored (a fresh profile) the parts are kept unencrypted.
 */
export function startNotice(secure: SecureState, keptEncrypted: boolean, statuses: StartingProject["statuses"]): string | null {
  if (secure === "failed") return keptEncrypted ? notices.keychain : notices.keychainPlain;
  if (statuses.document === "unreadable") return notices.unreadableScript;
  if (Object.values(statuses).includes("unreadable")) return notices.unreadablePart;
  return null;
}

export function useNotices(start: StartingProject, store: ProjectStore, holdStart: MutableRefObject<boolean>) {
  const [notice, setNotice] = useState<string | null>(null);
  const [toasts] = useState(createToastSlot);

  useEffect(() => {
    const onNotice = (e: Event) => setNotice(cutNotice((e as CustomEvent).detail));
    window.addEventListener(noticeEvent, onNotice);
    const stop = onStorageTrouble(() => setNotice(notices.storageFull));
    return () => (window.removeEventListener(noticeEvent, onNotice), stop());
  }, []);

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const said = startNotice(secureState(), secureKeys.some(secureUnreadable), start.statuses);
    if (said) setNotice(said);
    if (!holdStart.current) return;
    void recoverFromProjectFile(start, readPointer(browserStorage()), loadProject).then((found) => {
      if (!found || !holdStart.current) return;
      holdStart.current = false;
      store.show(found.document);
      store.setOthers(found);
      setNotice(notices.recovered);
    });
  }, [start, store]);

  return { notice, setNotice, toasts, setToast: toasts.set };
}
