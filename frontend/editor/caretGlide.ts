// A co-writer's caret glides from where it was drawn last to where it is drawn now, unless motion
// is reduced. Each move draws a new caret; its last place on the page is kept per co-writer.
const last = new Map<string, { x: number; y: number }>();

const glideMs = 150;
const ease = "cubic-bezier(.25, .1, .25, 1)";

function motionReduced(): boolean {
  if (document.documentElement.getAttribute("data-motion") === "reduce") return true;
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

/** Called with a freshly made caret; once it is on the page it slides in from the co-writer's last place. */
export function glideCaret(el: HTMLElement, who: string): void {
  if (typeof requestAnimationFrame !== "function") return;
  requestAnimationFrame(() => {
    const page = el.closest(".pm-paper");
    if (!page || !el.isConnected) return;
    const box = el.getBoundingClientRect();
    const origin = page.getBoundingClientRect();
    const now = { x: box.left - origin.left, y: box.top - origin.top };
    const was = last.get(who);
    last.set(who, now);
    if (!was || (was.x === now.x && was.y === now.y) || motionReduced() || typeof el.animate !== "function") return;
    el.animate([{ transform: `translate(${was.x - now.x}px, ${was.y - now.y}px)` }, { transform: "none" }], { duration: glideMs, easing: ease });
  });
}
