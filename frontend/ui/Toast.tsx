// A short message at the foot of the window, with Undo or one action.
import { useEffect, useRef } from "react";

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
