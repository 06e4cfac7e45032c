import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { batchedWrites, type WriteTimer } from "./batchedWrites";

const timer: WriteTimer = { set: (fn, ms) => setTimeout(fn, ms), clear: (h) => clearTimeout(h as number) };

describe("batched writes of changed parts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("writes a part once for a run of changes, and no later than the wait after its first change", () => {
    const written: string[] = [];
    const writes = batchedWrites<string>((name) => written.push(name), 400, timer);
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
    const writes = batchedWrites<string>((name) => written.push(name), 400, timer);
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
    const writes = batchedWrites<string>((name) => written.push(name), 400, timer);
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
    }, 400, timer);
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
    const writes = batchedWrites<string>((name) => written.push(name), 400, idleTimer, 150);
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
});
