// Ambient sound and the sprint bell, synthesised on one shared audio context (no sound files).
import type { SoundId } from "./writingSession";

type Ctx = BaseAudioContext;

interface Playing {
  master: GainNode;
  sources: AudioScheduledSourceNode[];
  crackle: ReturnType<typeof setTimeout> | null;
  stopped: boolean;
}

let shared: AudioContext | null = null;
let current: Playing | null = null;

/** The shared live context, made on first use; a suspended one is asked to resume, never waited on. */
export function audioContext(): AudioContext | null {
  try {
    if (shared === null) shared = new AudioContext();
    // Without an audio device the context stays suspended and resume() never settles.
    if (shared.state === "suspended") void shared.resume().catch(() => undefined);
    return shared;
  } catch {
    return null;
  }
}

function noiseBuffer(ctx: Ctx, seconds: number, brown: boolean): AudioBuffer {
  const length = Math.floor(seconds * ctx.sampleRate);
  const buffer = ctx.createBuffer(2, length, ctx.sampleRate);
  for (let ch = 0; ch < 2; ch++) {
    const data = buffer.getChannelData(ch);
    let v = 0;
    for (let i = 0; i < length; i++) {
      const white = Math.random() * 2 - 1;
      if (brown) {
        v = (v + 0.02 * white) / 1.02;
        data[i] = v * 3.5;
      } else data[i] = white;
    }
  }
  return buffer;
}

function loop(ctx: Ctx, buffer: AudioBuffer, into: AudioNode, sources: AudioScheduledSourceNode[]): AudioBufferSourceNode {
  const src = ctx.createBufferSource();
  src.buffer = buffer;
  src.loop = true;
  src.connect(into);
  sources.push(src);
  return src;
}

function filter(ctx: Ctx, type: BiquadFilterType, frequency: number, into: AudioNode): BiquadFilterNode {
  const f = ctx.createBiquadFilter();
  f.type = type;
  f.frequency.value = frequency;
  f.connect(into);
  return f;
}

function gain(ctx: Ctx, value: number, into: AudioNode): GainNode {
  const g = ctx.createGain();
  g.gain.value = value;
  g.connect(into);
  return g;
}

function crackles(ctx: Ctx, into: AudioNode, playing: Playing): void {
  const buffer = noiseBuffer(ctx, 1, false);
  const once = () => {
    if (playing.stopped) return;
    const src = ctx.createBufferSource();
    src.buffer = buffer;
    const band = filter(ctx, "bandpass", 1_500 + Math.random() * 2_500, into);
    const g = ctx.createGain();
    const t = ctx.currentTime;
    g.gain.setValueAtTime(Math.max(0.0001, 0.25 * Math.random()), t);
    g.gain.exponentialRampToValueAtTime(0.0001, t + 0.03 + Math.random() * 0.05);
    src.connect(g).connect(band);
    src.start(t, Math.random() * 0.9, 0.1);
    playing.crackle = setTimeout(once, 80 + Math.random() * 600);
  };
  once();
}

/** Builds one sound into `ctx` and starts it; the handle stops exactly these nodes. */
export function buildAmbient(ctx: Ctx, kind: Exclude<SoundId, "off">, volume: number): Playing {
  const master = ctx.createGain();
  master.gain.setValueAtTime(0, ctx.currentTime);
  master.gain.linearRampToValueAtTime(volume * 0.6, ctx.currentTime + 2);
  master.connect(ctx.destination);
  const playing: Playing = { master, sources: [], crackle: null, stopped: false };
  const brown = () => noiseBuffer(ctx, 6, true);
  if (kind === "brown") loop(ctx, brown(), master, playing.sources);
  else if (kind === "rain") {
    const high = filter(ctx, "highpass", 900, filter(ctx, "lowpass", 7_000, gain(ctx, 0.35, master)));
    loop(ctx, noiseBuffer(ctx, 6, false), high, playing.sources);
    loop(ctx, brown(), master, playing.sources);
  } else if (kind === "ocean") {
    const swell = gain(ctx, 0.55, master);
    loop(ctx, brown(), swell, playing.sources);
    const lfo = ctx.createOscillator();
    lfo.frequency.value = 0.08;
    const depth = ctx.createGain();
    depth.gain.value = 0.45;
    lfo.connect(depth);
    depth.connect(swell.gain);
    playing.sources.push(lfo);
  } else {
    loop(ctx, brown(), filter(ctx, "lowpass", 500, master), playing.sources);
  }
  for (const s of playing.sources) s.start();
  if (kind === "fire") crackles(ctx, master, playing);
  return playing;
}

/** Fades one sound out over 0.6 s from where its gain stands, then stops only its own nodes. */
export function fadeOut(ctx: Ctx, playing: Playing): void {
  if (playing.stopped) return;
  playing.stopped = true;
  if (playing.crackle !== null) clearTimeout(playing.crackle);
  const g = playing.master.gain;
  const t = ctx.currentTime;
  g.cancelScheduledValues(t);
  g.setValueAtTime(g.value, t);
  g.linearRampToValueAtTime(0, t + 0.6);
  setTimeout(() => {
    for (const s of playing.sources)
      try {
        s.stop();
      } catch {
        // Already stopped.
      }
    playing.master.disconnect();
  }, 700);
}

export function stopAmbientSound(): void {
  const ctx = shared;
  if (current !== null && ctx !== null) fadeOut(ctx, current);
  current = null;
}

export function playAmbientSound(kind: SoundId, volume: number): void {
  stopAmbientSound();
  if (kind === "off") return;
  const ctx = audioContext();
  if (ctx === null) return;
  try {
    current = buildAmbient(ctx, kind, volume);
  } catch {
    current = null;
  }
}

export function setAmbientVolume(volume: number): void {
  if (current === null || shared === null) return;
  const g = current.master.gain;
  const t = shared.currentTime;
  g.cancelScheduledValues(t);
  g.setValueAtTime(g.value, t);
  g.linearRampToValueAtTime(volume * 0.6, t + 0.3);
}

/** Two sine tones, C then G, each rising to 0.18 and dying away by 2.4 s. */
export function ringBell(ctx: Ctx): void {
  const t0 = ctx.currentTime;
  [523.25, 783.99].forEach((frequency, i) => {
    const t = t0 + i * 0.35;
    const osc = ctx.createOscillator();
    osc.type = "sine";
    osc.frequency.value = frequency;
    const g = ctx.createGain();
    g.gain.setValueAtTime(0, t);
    g.gain.linearRampToValueAtTime(0.18, t + 0.02);
    g.gain.exponentialRampToValueAtTime(0.0001, t + 2.4);
    osc.connect(g).connect(ctx.destination);
    osc.start(t);
    osc.stop(t + 2.5);
  });
}

export function playSprintBell(): void {
  try {
    const ctx = audioContext();
    if (ctx) ringBell(ctx);
  } catch {
    // A bell that can't ring is no fault of the writing.
  }
}
