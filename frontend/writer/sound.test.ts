import { afterEach, describe, expect, it, vi } from "vitest";

// A stand-in audio context that records which sources were started and stopped.
class FakeParam {
  value = 0;
  setValueAtTime = (v: number) => void (this.value = v);
  linearRampToValueAtTime = (v: number) => void (this.value = v);
  exponentialRampToValueAtTime = () => undefined;
  cancelScheduledValues = () => undefined;
}
class FakeNode {
  gain = new FakeParam();
  frequency = new FakeParam();
  type = "";
  buffer: unknown = null;
  loop = false;
  stopped = false;
  connect = (n: unknown) => n;
  disconnect = () => undefined;
  start = () => undefined;
  stop = () => void (this.stopped = true);
}
const made: FakeNode[] = [];
class FakeContext {
  state = "suspended";
  currentTime = 0;
  sampleRate = 100;
  destination = new FakeNode();
  resume = () => new Promise(() => undefined);
  createBuffer = (_c: number, length: number) => ({ getChannelData: () => new Float32Array(length) });
  private node = () => {
    const n = new FakeNode();
    made.push(n);
    return n;
  };
  createGain = this.node;
  createBufferSource = this.node;
  createBiquadFilter = this.node;
  createOscillator = this.node;
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("ambient sound", () => {
  it("stops only the nodes of the sound it fades out, even when another started within 700 ms", async () => {
    vi.useFakeTimers();
    vi.stubGlobal("AudioContext", FakeContext);
    const { playAmbientSound, stopAmbientSound } = await import("./sound");
    playAmbientSound("rain", 0.5);
    const first = made.filter((n) => n.loop);
    stopAmbientSound();
    playAmbientSound("brown", 0.5);
    const second = made.filter((n) => n.loop && !first.includes(n));
    vi.advanceTimersByTime(700);
    expect(first.every((n) => n.stopped)).toBe(true);
    expect(second.length).toBeGreaterThan(0);
    expect(second.some((n) => n.stopped)).toBe(false);
    stopAmbientSound();
  });
});
