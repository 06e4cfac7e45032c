// While start-up waits for the storage and the fonts, the engine lays out, once and out of sight, a
// sample of what the first frame holds: a button, a text field, a list and a check box, and text in
// the frame's faces. The engine's first form control and first use of each face cost far more than
// later ones (in the desktop window the first button alone costs tens of milliseconds); laid out
// here they are paid while the page waits, not in the first frame's layout.
import { frameFaces } from "../app/scriptFonts";

/** Lays the sample out under `parent` and takes it away again; the engine keeps what it set up. */
export function warmUpLayout(parent: HTMLElement | null = globalThis.document?.body ?? null): void {
  if (!parent) return;
  const doc = parent.ownerDocument;
  const box = doc.createElement("div");
  box.setAttribute("aria-hidden", "true");
  box.inert = true;
  box.style.cssText = "position:absolute;left:-10000px;top:0;width:600px;visibility:hidden;pointer-events:none;contain:layout paint";
  for (const face of frameFaces) {
    const line = box.appendChild(doc.createElement("div"));
    line.style.font = face;
    line.textContent = "Saved just now · Script…";
  }
  const button = box.appendChild(doc.createElement("button"));
  button.type = "button";
  button.textContent = "Script";
  const field = box.appendChild(doc.createElement("input"));
  field.value = "Untitled";
  const check = box.appendChild(doc.createElement("input"));
  check.type = "checkbox";
  const list = box.appendChild(doc.createElement("select"));
  list.appendChild(doc.createElement("option")).textContent = "Saved…";
  parent.appendChild(box);
  try {
    box.getBoundingClientRect();
  } finally {
    box.remove();
  }
}
