// Adding pictures in Chromium: downscaled to 900 pixels on white, and refused by name and reason
// when they cannot be read, are too large, or would decode to too many pixels.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { bundle } from "./browserBundle";
import { hugePng } from "./pngFixtures";
import { bundleSiteForFile } from "./siteFixture";

const here = dirname(fileURLToPath(import.meta.url));

describe("adding pictures in Chromium", () => {
  const site = bundleSiteForFile(() => bundle([join(here, "picturesEntry.ts")]));

  it("downscales the readable ones and names each refused file with its reason", async () => {
    const page = await site.browser.newPage();
    await page.goto(site.address);
    await page.waitForFunction(() => "downscalePictures" in globalThis);
    const huge = hugePng(20_000).toString("base64");
    const result = await page.evaluate(async (hugeBase64) => {
      const drawn = async (w: number, h: number, name: string) => {
        const canvas = new OffscreenCanvas(w, h);
        const g = canvas.getContext("2d")!;
        g.fillStyle = "rgba(200, 0, 0, 1)";
        g.fillRect(w / 2, 0, w / 2, h); // the left half stays transparent
        return new File([await canvas.convertToBlob({ type: "image/png" })], name);
      };
      const bytes = Uint8Array.from(atob(hugeBase64), (c) => c.charCodeAt(0));
      const heic = new Uint8Array([0, 0, 0, 24, ...[..."ftypheic"].map((c) => c.charCodeAt(0)), 0, 0, 0, 0, ...[..."mif1heic"].map((c) => c.charCodeAt(0))]);
      const files = [
        await drawn(1800, 600, "wide.png"),
        new File([bytes], "zeros.png"),
        new File([heic], "phone.heic"),
        new File(["not a picture"], "notes.png"),
        await drawn(400, 300, "small.png"),
      ];
      const added = await (globalThis as unknown as { downscalePictures: (f: File[]) => Promise<{ pictures: string[]; notice: string | null }> }).downscalePictures(files);
      const read = await Promise.all(
        added.pictures.map(
          (src) =>
            new Promise<{ w: number; h: number; corner: number[]; jpeg: boolean }>((ok) => {
              const img = new Image();
              img.onload = () => {
                const c = new OffscreenCanvas(img.naturalWidth, img.naturalHeight);
                const g = c.getContext("2d")!;
                g.drawImage(img, 0, 0);
                ok({ w: img.naturalWidth, h: img.naturalHeight, corner: [...g.getImageData(2, 2, 1, 1).data], jpeg: src.startsWith("data:image/jpeg") });
              };
              img.src = src;
            }),
        ),
      );
      return { read, notice: added.notice };
    }, huge);
    expect(result.read.map(({ w, h, jpeg }) => [w, h, jpeg])).toEqual([
      [900, 300, true],
      [400, 300, true],
    ]);
    for (const { corner } of result.read) expect(Math.min(...corner.slice(0, 3))).toBeGreaterThan(245);
    // This page serves its one script and no split chunks, so the HEIC reader cannot load here and the
    // refusal says so; the breakdown's element pictures test loads it in the app, under its policy.
    expect(result.notice).toBe(
      "Could not add 3 pictures: zeros.png (over 100 million pixels); " +
        "phone.heic (the HEIC reader could not be loaded); notes.png (not a readable picture).",
    );
    await page.close();
  });

  it("fits a detailed picture into its field, lower quality first and then smaller, else names it", async () => {
    const page = await site.browser.newPage();
    await page.goto(site.address);
    await page.waitForFunction(() => "downscalePictures" in globalThis);
    const result = await page.evaluate(async () => {
      // Noise: the least a JPEG can squeeze.
      const canvas = new OffscreenCanvas(1800, 1200);
      const g = canvas.getContext("2d")!;
      const pixels = g.createImageData(1800, 1200);
      let x = 7;
      for (let i = 0; i < pixels.data.length; i++) {
        x = (x * 1103515245 + 12345) >>> 0;
        pixels.data[i] = i % 4 === 3 ? 255 : x >>> 24;
      }
      g.putImageData(pixels, 0, 0);
      const file = new File([await canvas.convertToBlob({ type: "image/png" })], "noise.png");
      type Added = { pictures: string[]; notice: string | null; tooDetailed: string[] };
      const add = (globalThis as unknown as { downscalePictures: (f: File[], max?: number) => Promise<Added> }).downscalePictures;
      const size = (src: string) =>
        new Promise<number>((ok) => {
          const img = new Image();
          img.onload = () => ok(img.naturalWidth);
          img.src = src;
        });
      const full = await add([file]);
      const lower = await add([file], full.pictures[0].length - 1);
      const smaller = await add([file], 60_000);
      const tiny = await add([file], 500);
      return {
        full: [full.pictures[0].length, await size(full.pictures[0])],
        lower: [lower.pictures[0].length, await size(lower.pictures[0])],
        smaller: [smaller.pictures[0].length, await size(smaller.pictures[0])],
        tiny: [tiny.pictures.length, tiny.tooDetailed, tiny.notice],
      };
    });
    expect(result.full[1]).toBe(900);
    expect(result.lower[0]).toBeLessThan(result.full[0]);
    expect(result.lower[1]).toBe(900);
    expect(result.smaller[0]).toBeLessThanOrEqual(60_000);
    expect(result.smaller[1]).toBeLessThan(900);
    expect(result.tiny).toEqual([0, ["noise.png"], "Could not add a picture: noise.png (too detailed to keep, even made smaller)."]);
    await page.close();
  });
});
