import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { batchedWrites, type WriteTimer } from "./batchedWrites";

const timer: WriteTimer = { set: (fn, ms) => setTimeout(fn, ms), clear: (h) => clearTimeout(h as number) };

describe("batched writes of changed parts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("writes a part once for a run of changes, and no later than the wait after its first change", () => {
    const written: string[] = [];
    const writes = batchedWrites<string>((name) => written.push(name), { timer });
    // A key every 30 ms for a second: the changes never pause, the writes still come.
    for (let t = 0; t < 1000; t += 30) {
      writes.changed(["production"]);
      vi.advanceTimersByTime(30);
    }
    expect(written).toEqual(["production", "production"]);
    expect(writes.pending()).toBe(true);
    vi.advanceTimersByTime(400);
    expect(written).toHaveLength(3);
    expect(writes.pending()).toBe(false);
    vi.advanceTimersByTime(5_000);
    expect(written).toHaveLength(3);
  });

  it("writes each changed part once, in the order they first changed, and only those", () => {
    const written: string[] = [];
    const writes = batchedWrites<string>((name) => written.push(name), { timer });
    writes.changed(["budget"]);
    writes.changed(["production", "budget"]);
    writes.changed([]);
    vi.advanceTimersByTime(399);
    expect(written).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(written).toEqual(["budget", "production"]);
  });

  it("flushes what waits at once and leaves nothing for the timer", () => {
    const written: string[] = [];
    const writes = batchedWrites<string>((name) => written.push(name), { timer });
    writes.flush();
    expect(written).toEqual([]);
    writes.changed(["previs"]);
    writes.flush();
    expect(written).toEqual(["previs"]);
    vi.advanceTimersByTime(1_000);
    expect(written).toEqual(["previs"]);
    // A change after a flush starts a new wait of its own.
    vi.advanceTimersByTime(123);
    writes.changed(["later"]);
    vi.advanceTimersByTime(400);
    expect(written).toEqual(["previs", "later"]);
  });

  it("keeps a part changed while it is written for the next write", () => {
    const written: string[] = [];
    const writes = batchedWrites<string>((name) => {
      written.push(name);
      if (written.length === 1) writes.changed(["production"]);
    }, { timer });
    writes.changed(["production"]);
    writes.flush();
    expect(writes.pending()).toBe(true);
    vi.advanceTimersByTime(400);
    expect(written).toEqual(["production", "production"]);
  });

  it("writes in an idle moment of the wait's last part, and by the end of the wait when none comes", () => {
    const idles: { fn: () => void; timeout: number; at: number }[] = [];
    const idleTimer: WriteTimer = { ...timer, whenIdle: (fn, timeout) => (idles.push({ fn, timeout, at: Date.now() }), () => void idles.pop()) };
    const written: string[] = [];
    const writes = batchedWrites<string>((name) => written.push(name), { timer: idleTimer, idle: 150 });
    const start = Date.now();
    writes.changed(["production"]);
    vi.advanceTimersByTime(250);
    expect(idles).toEqual([{ fn: expect.any(Function), timeout: 150, at: start + 250 }]);
    expect(written).toEqual([]);
    idles[0].fn();
    expect(written).toEqual(["production"]);
    // A flush before the idle moment writes at once and cancels it.
    writes.changed(["budget"]);
    vi.advanceTimersByTime(250);
    expect(idles).toHaveLength(2);
    writes.flush();
    expect(written).toEqual(["production", "budget"]);
    expect(idles).toHaveLength(1);
  });

  describe("with a rest", () => {
    const rested = (written: string[], idleTimer: WriteTimer = timer) =>
      batchedWrites<string>((name) => written.push(name), { wait: 5_000, rest: 500, timer: idleTimer, idle: 150 });

    it("writes a run of changes once, `rest` after the last, and none while they come", () => {
      const written: string[] = [];
      const writes = rested(written);
      // A key every 100 ms for two seconds, then a pause.
      for (let t = 0; t < 2_000; t += 100) {
        writes.changed(["production"]);
        vi.advanceTimersByTime(100);
      }
      expect(written).toEqual([]);
      vi.advanceTimersByTime(399);
      expect(written).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(written).toEqual(["production"]);
      vi.advanceTimersByTime(10_000);
      expect(written).toEqual(["production"]);
    });

    it("writes changes that never rest by the ceiling after the first, and again a ceiling later", () => {
      const written: string[] = [];
      const writes = rested(written);
      for (let t = 0; t < 11_000; t += 50) {
        writes.changed(["production"]);
        vi.advanceTimersByTime(50);
        expect(written).toHaveLength(Math.floor((t + 50) / 5_000));
      }
    });

    it("puts off an idle moment already asked for when a change comes, and keeps it near the ceiling", () => {
      const idles: (() => void)[] = [];
      // The idle moments asked for and not yet come or cancelled.
      const idleTimer: WriteTimer = {
        ...timer,
        whenIdle: (fn) => {
          const come = () => (idles.splice(idles.indexOf(come), 1), fn());
          idles.push(come);
          return () => void idles.splice(idles.indexOf(come), 1);
        },
      };
      const written: string[] = [];
      const writes = rested(written, idleTimer);
      writes.changed(["budget"]);
      vi.advanceTimersByTime(350);
      expect(idles).toHaveLength(1);
      writes.changed(["budget"]);
      expect(idles).toHaveLength(0);
      vi.advanceTimersByTime(350);
      expect(idles).toHaveLength(1);
      idles[0]();
      expect(written).toEqual(["budget"]);
      // Past the ceiling's last moments a change leaves the idle moment waited for.
      writes.changed(["later"]);
      for (let t = 0; t < 4_900; t += 100) {
        vi.advanceTimersByTime(100);
        writes.changed(["later"]);
      }
      expect(idles).toHaveLength(1);
      writes.changed(["later"]);
      expect(idles).toHaveLength(1);
      idles[0]();
      expect(written).toEqual(["budget", "later"]);
    });
  });
});
