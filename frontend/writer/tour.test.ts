import { describe, expect, it, vi } from "vitest";
import { cardPosition, markTourDone, moveStep, spotlightOf, tourDone, type Rect, type TourStep } from "./tour";

const r = (left: number, top: number, width: number, height: number): Rect => ({ left, top, width, height });

describe("the tour", () => {
  it("fails safe to done when storage can't be read", () => {
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("denied"); } };
    expect(tourDone(broken)).toBe(true);
    expect(tourDone(null)).toBe(true);
    expect(() => markTourDone(broken)).not.toThrow();
    const store = new Map<string, string>();
    const ok = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) };
    expect(tourDone(ok)).toBe(false);
    markTourDone(ok);
    expect(tourDone(ok)).toBe(true);
  });

  it("lights up the box round the visible targets, grown by 8 and kept in the window", () => {
    expect(spotlightOf([r(0, 0, 0, 10)], 1024, 640)).toBeNull();
    expect(spotlightOf([r(100, 50, 20, 20), r(200, 60, 10, 100), r(5, 5, 0, 0)], 1024, 640)).toEqual(r(92, 42, 126, 126));
    expect(spotlightOf([r(2, 630, 1030, 20)], 1024, 640)).toEqual(r(0, 622, 1024, 18));
  });

  it("passes hidden targets after their before, and clamps to the first step and the finishing card", () => {
    const shown = new Set(["#a", "#d"]);
    const rectOf = (s: string) => (shown.has(s) ? r(0, 0, 10, 10) : null);
    const brought = vi.fn(() => shown.add("#c"));
    const steps: TourStep[] = [
      { target: "#a", title: "", body: "" },
      { target: "#b", title: "", body: "", before: vi.fn() },
      { target: "#c", title: "", body: "", before: brought },
      { title: "", body: "" },
    ];
    expect(moveStep(steps, 0, 1, rectOf)).toBe(2);
    expect(brought).toHaveBeenCalledOnce();
    expect(steps[1].before).toHaveBeenCalledOnce();
    expect(moveStep(steps, 2, -1, rectOf)).toBe(0);
    expect(moveStep(steps, 0, -1, rectOf)).toBe(0);
    expect(moveStep(steps, 3, 1, rectOf)).toBe(4);
    expect(moveStep([{ target: "#x", title: "", body: "" }], 0, 1, rectOf)).toBe(1);
  });

  it.each([
    [1024, 640],
    [1440, 900],
  ])("keeps the card inside the window's margin at %i×%i", (w, h) => {
    for (const spot of [r(w - 60, 10, 50, 30), r(w - 60, h - 60, 50, 50), r(10, 10, w - 20, 40), r(0, 0, w, h), r(100, 100, 200, 100)]) {
      const { left, top } = cardPosition(spot, w, h);
      expect(left).toBeGreaterThanOrEqual(16);
      expect(left + 340).toBeLessThanOrEqual(w - 16);
      expect(top).toBeGreaterThanOrEqual(16);
    }
    expect(cardPosition(r(100, 100, 200, 100), w, h)).toEqual({ left: 316, top: 100 });
    expect(cardPosition(r(w - 60, 10, 50, 30), w, h)).toEqual({ left: w - 60 - 356, top: 16 });
    expect(cardPosition(null, w, h).left).toBe((w - 340) / 2);
  });
});
