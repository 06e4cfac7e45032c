// A short message at the foot of the window, with Undo or one action.
import { useEffect } from "react";

export interface ToastSpec {
  message: string;
  undo?: () => void;
  action?: { label: string; run: () => void };
}

export const toastMs = 7_000;

export function Toast({ toast, onClose }: { toast: ToastSpec; onClose: () => void }) {
  useEffect(() => {
    if (toast.action) return;
    const timer = setTimeout(onClose, toastMs);
    return () => clearTimeout(timer);
  }, [toast, onClose]);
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
