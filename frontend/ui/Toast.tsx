// A short message at the foot of the window, with Undo or one action.
import { useEffect, useRef, useSyncExternalStore } from "react";

export interface ToastSpec {
  message: string;
  undo?: () => void;
  action?: { label: string; run: () => void };
}

export const toastMs = 7_000;

export function Toast({ toast, onClose }: { toast: ToastSpec; onClose: () => void }) {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  // A toast without an action goes after 7 s; a new toast starts the time again.
  useEffect(() => {
    if (toast.action) return;
    const timer = setTimeout(() => closeRef.current(), toastMs);
    return () => clearTimeout(timer);
  }, [toast]);
  const run = (fn: () => void) => () => {
    onClose();
    fn();
  };
  return (
    <div className="toast" role="status">
      <span className="toast-message">{toast.message}</span>
      {toast.undo && (
        <button type="button" onClick={run(toast.undo)}>
          Undo
        </button>
      )}
      {toast.action && (
        <>
          <button type="button" onClick={run(toast.action.run)}>
            {toast.action.label}
          </button>
          <button type="button" onClick={onClose}>
            Later
          </button>
        </>
      )}
    </div>
  );
}

/**
 * The one toast the window shows, held apart from the application's state: showing or closing a
 * toast draws the toast alone, never the window around it (a toast going in the middle of typing
 * would draw every screen again).
 */
export interface ToastSlot {
  get(): ToastSpec | null;
  set(toast: ToastSpec | null): void;
  subscribe(listener: () => void): () => void;
}

export function createToastSlot(): ToastSlot {
  let current: ToastSpec | null = null;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(toast) {
      if (toast === current) return;
      current = toast;
      for (const fn of [...listeners]) fn();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

/** The slot's toast, if any. */
export function ToastFromSlot({ slot }: { slot: ToastSlot }) {
  const toast = useSyncExternalStore(slot.subscribe, slot.get);
  return toast && <Toast toast={toast} onClose={() => slot.set(null)} />;
}
