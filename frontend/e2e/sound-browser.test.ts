// The synthesised sounds rendered offline in Chromium: the bell's peak, rain's pitch, the fade-out.
import type { Server } from "node:http";
import { join } from "node:path";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { bundle, serve } from "./browserBundle";
import { launchChromium } from "./chromium";

const here = dirname(fileURLToPath(import.meta.url));

let server: Server;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  server = await serve(await bundle([join(here, "soundEntry.ts")]));
  browser = await launchChromium();
  page = await browser.newPage();
  const address = server.address() as { port: number };
  await page.goto(`http://127.0.0.1:${address.port}/`);
  await page.waitForFunction(() => "sound" in window);
}, 180_000);
afterAll(async () => {
  await browser?.close();
  server?.close();
});

type SoundApi = {
  buildAmbient(ctx: BaseAudioContext, kind: string, volume: number): unknown;
  fadeOut(ctx: BaseAudioContext, playing: unknown): void;
  ringBell(ctx: BaseAudioContext): void;
};

/** Renders a sound offline: the peak, the RMS before and after `stopAt`, and the samples' share above 900 Hz. */
async function render(kind: "bell" | "rain" | "brown", stopAt?: number) {
  return page.evaluate(
    async ({ kind, stopAt }) => {
      const api = (window as unknown as { sound: SoundApi }).sound;
      const rate = 16_000;
      const ctx = new OfflineAudioContext(1, rate * 3, rate);
      let playing: unknown = null;
      if (kind === "bell") api.ringBell(ctx);
      else playing = api.buildAmbient(ctx, kind, 1);
      if (stopAt !== undefined) void ctx.suspend(stopAt).then(() => (api.fadeOut(ctx, playing), ctx.resume()));
      const out = (await ctx.startRendering()).getChannelData(0);
      let peak = 0;
      for (const x of out) peak = Math.max(peak, Math.abs(x));
      const rms = (from: number, to: number) => {
        let s = 0;
        for (let i = Math.floor(from * rate); i < Math.floor(to * rate); i++) s += out[i] * out[i];
        return Math.sqrt(s / Math.max(1, (to - from) * rate));
      };
      // The share of energy above 900 Hz over fifteen windows of 2048 samples from 1 s on, by a plain
      // DFT: one window of random noise alone varies too much to tell the sounds apart every time.
      const n = 2048;
      let high = 0;
      let all = 0;
      for (let w = 0; w < 15; w++) {
        const start = rate + w * n;
        for (let k = 1; k < n / 2; k++) {
          let re = 0;
          let im = 0;
          for (let i = 0; i < n; i++) {
            const a = (2 * Math.PI * k * i) / n;
            re += out[start + i] * Math.cos(a);
            im -= out[start + i] * Math.sin(a);
          }
          const e = re * re + im * im;
          all += e;
          if ((k * rate) / n > 900) high += e;
        }
      }
      return { peak, before: rms(0.5, 1), after: stopAt === undefined ? 0 : rms(stopAt + 0.6, 3), high: high / all };
    },
    { kind, stopAt },
  );
}

describe("synthesised sound", { timeout: 180_000 }, () => {
  it("rings the bell at a peak near 0.18", async () => {
    const { peak } = await render("bell");
    expect(peak).toBeGreaterThan(0.15);
    expect(peak).toBeLessThan(0.3);
  });
  it("puts much of rain's energy above 900 Hz, unlike brown noise", async () => {
    const rain = await render("rain");
    const brown = await render("brown");
    // Rain is filtered white noise over the brown noise at full gain: at this rate a little under
    // half its energy lies above 900 Hz, against a few per cent for brown noise alone.
    expect(rain.high).toBeGreaterThan(0.4);
    expect(brown.high).toBeLessThan(0.2);
    expect(rain.high).toBeGreaterThan(4 * brown.high);
  });
  it("is silent within 0.6 s of a stop", async () => {
    const { before, after } = await render("rain", 1);
    expect(before).toBeGreaterThan(0.01);
    expect(after).toBe(0);
  });
});
