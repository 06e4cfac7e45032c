// The window-drag attribute: pressing on an element that carries it moves the window, and a double
// click maximises it. Controls inside such an element keep their own clicks.
import { isNativeApp, startWindowDrag, toggleMaximize } from "./native";

export const windowDragAttribute = "data-window-drag";

const interactive = "button, a, input, textarea, select, [contenteditable], [role=button], [role=menuitem]";

function dragTarget(event: MouseEvent): boolean {
  const target = event.target;
  if (!(target instanceof Element) || event.button !== 0) return false;
  return target.closest(`[${windowDragAttribute}]`) !== null && target.closest(interactive) === null;
}

/** Installs the drag handling on the document; returns the function that removes it. */
export function installWindowDrag(doc: Document = document): () => void {
  const down = (event: MouseEvent) => {
    if (!isNativeApp() || !dragTarget(event)) return;
    if (event.detail >= 2) toggleMaximize();
    else startWindowDrag();
  };
  doc.addEventListener("mousedown", down);
  return () => doc.removeEventListener("mousedown", down);
}
