// The drop zone: while a drag carrying files is over the window an overlay invites the drop, and a
// drop opens the first file. Enter and leave events come for every element crossed, so the
// overlay counts them and hides when the drag has left the window.
import { useEffect, useRef, useState } from "react";

export type DragKind = "enter" | "leave" | "drop";

/** The count of entered elements after one drag event; drags without files count nothing. */
export function dragDepth(depth: number, kind: DragKind, carriesFiles: boolean): number {
  if (kind === "drop") return 0;
  if (!carriesFiles) return depth;
  return kind === "enter" ? depth + 1 : Math.max(0, depth - 1);
}

const carriesFiles = (e: DragEvent) => [...(e.dataTransfer?.types ?? [])].includes("Files");

/** Whether the overlay shows; a drop hands the first file to `onFile`. */
export function useFileDrop(onFile: (file: File) => void): boolean {
  const [depth, setDepth] = useState(0);
  const onFileRef = useRef(onFile);
  onFileRef.current = onFile;
  useEffect(() => {
    const step = (kind: DragKind) => (e: DragEvent) => {
      const files = carriesFiles(e);
      if (files || kind === "drop") e.preventDefault();
      setDepth((d) => dragDepth(d, kind, files));
    };
    const enter = step("enter");
    const leave = step("leave");
    const over = (e: DragEvent) => {
      if (carriesFiles(e)) e.preventDefault();
    };
    const drop = (e: DragEvent) => {
      step("drop")(e);
      const file = e.dataTransfer?.files[0];
      if (file) onFileRef.current(file);
    };
    window.addEventListener("dragenter", enter);
    window.addEventListener("dragleave", leave);
    window.addEventListener("dragover", over);
    window.addEventListener("drop", drop);
    return () => {
      window.removeEventListener("dragenter", enter);
      window.removeEventListener("dragleave", leave);
      window.removeEventListener("dragover", over);
      window.removeEventListener("drop", drop);
    };
  }, []);
  return depth > 0;
}

export function DropZone() {
  return (
    <div className="drop-zone" aria-live="polite">
      <div className="drop-zone-card">
        <strong>Drop a script to open it</strong>
        <span>PDF, Final Draft, Fountain, Word, RTF, Fade In, Highland, Celtx or plain text</span>
      </div>
    </div>
  );
}
