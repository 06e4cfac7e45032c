// Copies a text to the clipboard and says so for a moment.
import { useEffect, useState } from "react";

export function CopyButton({ text, label = "Copy link", done = "Copied", failed = "Couldn't copy the link." }: { text: string; label?: string; done?: string; failed?: string }) {
  const [state, setState] = useState<"idle" | "done" | "failed">("idle");
  useEffect(() => {
    if (state !== "done") return;
    const timer = setTimeout(() => setState("idle"), 1_800);
    return () => clearTimeout(timer);
  }, [state]);
  return (
    <>
      <button
        type="button"
        onClick={() =>
          navigator.clipboard.writeText(text).then(
            () => setState("done"),
            () => setState("failed"),
          )
        }
      >
        {state === "done" ? done : label}
      </button>
      {state === "failed" && <span className="warning">{failed}</span>}
    </>
  );
}
