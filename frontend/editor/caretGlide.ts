// Co-writers' carets glide from where they were drawn last to where they are drawn now, unless motion
// is reduced. Looked at after each update of the page, in the next frame, only while carets show.
const places = new WeakMap<Element, Map<string, { x: number; y: number }>>();
const pending = new WeakSet<Element>();

const glideMs = 150;
const ease = "cubic-bezier(.25, .1, .25, 1)";

function motionReduced(): boolean {
  if (document.documentElement.getAttribute("data-motion") === "reduce") return true;
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

/** `drawn`: whether the page draws co-writers' carets now (the page is not searched for them on every key). */
export function glideCarets(page: HTMLElement, drawn: boolean): void {
  if (typeof requestAnimationFrame !== "function" || pending.has(page)) return;
  if (!drawn && !places.has(page)) return;
  pending.add(page);
  requestAnimationFrame(() => {
    pending.delete(page);
    const carets = page.querySelectorAll<HTMLElement>(".cowriter-caret[data-who]");
    if (carets.length === 0) {
      places.delete(page);
      return;
    }
    const was = places.get(page) ?? new Map<string, { x: number; y: number }>();
    const now = new Map<string, { x: number; y: number }>();
    const origin = page.getBoundingClientRect();
    const still = motionReduced();
    for (const el of carets) {
      const who = el.dataset.who!;
      const box = el.getBoundingClientRect();
      const at = { x: box.left - origin.left, y: box.top - origin.top };
      now.set(who, at);
      const from = was.get(who);
      if (!from || still || (from.x === at.x && from.y === at.y) || typeof el.animate !== "function") continue;
      el.animate([{ transform: `translate(${from.x - at.x}px, ${from.y - at.y}px)` }, { transform: "none" }], { duration: glideMs, easing: ease });
    }
    places.set(page, now);
  });
}
