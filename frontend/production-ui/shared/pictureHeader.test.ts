import { describe, expect, it } from "vitest";
import { readPictureHeader } from "./pictureHeader";

const bytes = (...parts: (number[] | string)[]) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : p)));

describe("readPictureHeader", () => {
  it("reads each kind's size from its header alone", () => {
    const png = bytes([0x89], "PNG\r\n\x1a\n", [0, 0, 0, 13], "IHDR", [0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20]);
    expect(readPictureHeader(png)).toEqual({ kind: "png", width: 20000, height: 20000 });
    const jpeg = bytes([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 17, 8, 0x02, 0x58, 0x03, 0x20, 3]);
    expect(readPictureHeader(jpeg)).toEqual({ kind: "jpeg", width: 800, height: 600 });
    expect(readPictureHeader(bytes("GIF89a", [0x40, 1, 0xf0, 0]))).toEqual({ kind: "gif", width: 320, height: 240 });
    expect(readPictureHeader(bytes([0, 0, 0, 24], "ftypheic", [0, 0, 0, 0], "mif1heic"))).toEqual({ kind: "heic" });
    expect(readPictureHeader(bytes("just some text, no picture"))).toBeNull();
    expect(readPictureHeader(new Uint8Array())).toBeNull();
  });
});
