import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { qrDrawing, qrSvg } from "./qrCode";

// Dark modules of a drawing, by parsing its unit squares back.
function darkSet(path: string): Set<string> {
  return new Set([...path.matchAll(/M(\d+) (\d+)h1v1h-1z/g)].map((m) => `${m[1]},${m[2]}`));
}

describe("pairing QR codes", () => {
  const pairing = JSON.stringify({ v: 1, host: "192.168.1.20", port: 48210, pairingKey: "k".repeat(43), role: "crew", name: "Dana's iPhone" });

  it("draws level M with one module of quiet zone and the three finder squares", () => {
    const { size, path } = qrDrawing(pairing);
    const dark = darkSet(path);
    // Level M holds this text in version 8 (49 modules); a quiet zone of one on each side.
    expect(size).toBe(49 + 2);
    for (const [x, y] of [[1, 1], [size - 8, 1], [1, size - 8]]) {
      for (let i = 0; i < 7; i++) {
        expect(dark.has(`${x + i},${y}`)).toBe(true);
        expect(dark.has(`${x},${y + i}`)).toBe(true);
      }
    }
    for (let i = 0; i < size; i++) {
      expect(dark.has(`0,${i}`) || dark.has(`${i},0`) || dark.has(`${size - 1},${i}`) || dark.has(`${i},${size - 1}`)).toBe(false);
    }
  });

  it("is a well-formed SVG document", () => {
    const svg = qrSvg("hello");
    const out = execFileSync("xmllint", ["--noout", "-"], { input: svg, encoding: "utf8" });
    expect(out).toBe("");
    expect(svg).toContain('viewBox="0 0 23 23"');
  });
});
