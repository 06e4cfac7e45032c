// Keeps a fixed-pitch script page at its characters per inch in engines that round glyph advances
// to whole pixels: WebKitGTK's hinted fonts give Courier Prime 10 px at 16 px where the page needs
// 9.6 (ten to the inch), so 58 characters would not fit a 60-character line. The page's letter
// spacing (`--page-tracking`) takes up the difference, measured on the page's own type.
import { useLayoutEffect, type RefObject } from "react";
import type { ScriptFormat } from "../model";

/** The characters per inch of a page drawn in a fixed-pitch face on screen; none for the others. */
export function screenPitch(format: ScriptFormat): number | null {
  return format.page.font === "Courier Prime" ? format.page.charsPerInch : null;
}

/** The smallest step an engine may round letter spacing to. */
const step = 0.125;

/**
 * The letter spacing, in CSS pixels, that brings the advance `measure` reports (for a letter
 * spacing tried) to the target advance or just under it: never over, so a full line still fits.
 */
export function pitchCorrection(measure: (tracking: number) => number, target: number): number {
  const natural = measure(0);
  if (Math.abs(natural - target) < 0.002) return 0;
  let tracking = Math.round((target - natural) * 1000) / 1000;
  for (let i = 0; i < 8 && measure(tracking) > target + 0.002; i++) tracking -= step;
  return tracking;
}

const probeLength = 100;

/** Where the letter spacing last fitted is kept, per characters per inch and device pixel ratio. */
export const pitchStorageKey = "quillary.pageTracking";

type Remembered = Pick<Storage, "getItem" | "setItem">;

const pitchSlot = (charsPerInch: number, pixelRatio: number) => `${charsPerInch}@${pixelRatio}`;

/** What was kept, by slot; nothing when none was or it is damaged. */
function keptTracking(storage: Remembered | undefined): Record<string, unknown> {
  try {
    const kept: unknown = JSON.parse(storage?.getItem(pitchStorageKey) ?? "{}");
    return kept && typeof kept === "object" && !Array.isArray(kept) ? (kept as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The letter spacing last fitted for this pitch on this screen ("" for none), or undefined when none was kept. */
export function rememberedTracking(storage: Remembered | undefined, charsPerInch: number, pixelRatio: number): string | undefined {
  const value = keptTracking(storage)[pitchSlot(charsPerInch, pixelRatio)];
  return typeof value === "string" && /^(-?\d+(\.\d+)?px)?$/.test(value) ? value : undefined;
}

/** Keeps the letter spacing fitted for this pitch on this screen; failures are ignored. */
export function rememberTracking(storage: Remembered | undefined, charsPerInch: number, pixelRatio: number, value: string): void {
  if (!storage) return;
  const kept = keptTracking(storage);
  const slot = pitchSlot(charsPerInch, pixelRatio);
  if (kept[slot] === value) return;
  try {
    storage.setItem(pitchStorageKey, JSON.stringify({ ...kept, [slot]: value }));
  } catch {
    // a full or closed storage: the next start measures again
  }
}

const pageStorage = (): Remembered | undefined => {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
};

/**
 * Fits the page's pitch when fonts load and when the page's inch changes (zoom). The spacing fitted
 * at the last start is set at once and checked once the page is laid out, so the first layout is
 * not forced before the page is built, nor done twice; without one it is measured at once.
 */
export function usePagePitch(sheet: RefObject<HTMLElement | null>, charsPerInch: number | null): void {
  useLayoutEffect(() => {
    const host = sheet.current;
    if (!host || charsPerInch === null || typeof ResizeObserver === "undefined") return;
    const storage = pageStorage();
    const ratio = () => globalThis.devicePixelRatio || 1;
    const remembered = rememberedTracking(storage, charsPerInch, ratio());
    const box = document.createElement("div");
    box.className = "page-measure";
    box.setAttribute("aria-hidden", "true");
    const probe = box.appendChild(document.createElement("span"));
    probe.className = "page-probe";
    probe.textContent = "0".repeat(probeLength);
    const ruler = box.appendChild(document.createElement("div"));
    ruler.className = "page-ruler";
    host.appendChild(box);
    let last = "";
    const set = (value: string) => {
      if (value !== host.style.getPropertyValue("--page-tracking")) {
        if (value === "") host.style.removeProperty("--page-tracking");
        else host.style.setProperty("--page-tracking", value);
      }
      last = value;
    };
    const fit = () => {
      const inch = ruler.getBoundingClientRect().width;
      if (!(inch > 0)) return;
      // Tried on the probe alone: set on the page, each try would lay the whole script out again.
      const measure = (tracking: number) => {
        probe.style.letterSpacing = `${tracking}px`;
        return probe.getBoundingClientRect().width / probeLength;
      };
      const tracking = pitchCorrection(measure, inch / charsPerInch);
      const value = tracking === 0 ? "" : `${tracking}px`;
      set(value);
      rememberTracking(storage, charsPerInch, ratio(), value);
    };
    const fonts = document.fonts;
    const resize = new ResizeObserver(fit);
    resize.observe(ruler);
    fonts?.addEventListener("loadingdone", fit);
    void fonts?.ready.then(() => box.isConnected && fit());
    // The ruler's first size comes once the page is laid out, before it is painted.
    if (remembered !== undefined) set(remembered);
    else fit();
    return () => {
      resize.disconnect();
      fonts?.removeEventListener("loadingdone", fit);
      box.remove();
      if (last !== "") host.style.removeProperty("--page-tracking");
    };
  }, [sheet, charsPerInch]);
}
