// What a picture file's first bytes say: its kind and its size in pixels, read before any decoding.

export type PictureKind = "png" | "jpeg" | "gif" | "webp" | "bmp" | "heic";

export interface PictureHeader {
  kind: PictureKind;
  /** Width and height when the header gives them. */
  width?: number;
  height?: number;
}

const ascii = (b: Uint8Array, at: number, n: number) => String.fromCharCode(...b.subarray(at, at + n));
const be16 = (b: Uint8Array, at: number) => (b[at] << 8) | b[at + 1];
const be32 = (b: Uint8Array, at: number) => ((b[at] << 24) >>> 0) + ((b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
const le16 = (b: Uint8Array, at: number) => b[at] | (b[at + 1] << 8);
const le24 = (b: Uint8Array, at: number) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
const le32 = (b: Uint8Array, at: number) => (le16(b, at) + le16(b, at + 2) * 65536) >>> 0;

const heicBrands = new Set(["heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif"]);

function jpegSize(b: Uint8Array): PictureHeader {
  let at = 2;
  while (at + 9 < b.length) {
    if (b[at] !== 0xff) return { kind: "jpeg" };
    const marker = b[at + 1];
    if (marker === 0xff) {
      at++;
      continue;
    }
    const length = be16(b, at + 2);
    const sof = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (sof) return { kind: "jpeg", height: be16(b, at + 5), width: be16(b, at + 7) };
    at += 2 + length;
  }
  return { kind: "jpeg" };
}

/** The header of a picture file, or null when the bytes are of no picture kind read here. */
export function readPictureHeader(b: Uint8Array): PictureHeader | null {
  if (b.length >= 24 && b[0] === 0x89 && ascii(b, 1, 3) === "PNG") return { kind: "png", width: be32(b, 16), height: be32(b, 20) };
  if (b.length >= 4 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return jpegSize(b);
  if (b.length >= 10 && ascii(b, 0, 4) === "GIF8") return { kind: "gif", width: le16(b, 6), height: le16(b, 8) };
  if (b.length >= 30 && ascii(b, 0, 4) === "RIFF" && ascii(b, 8, 4) === "WEBP") {
    const chunk = ascii(b, 12, 4);
    if (chunk === "VP8X") return { kind: "webp", width: le24(b, 24) + 1, height: le24(b, 27) + 1 };
    if (chunk === "VP8 ") return { kind: "webp", width: le16(b, 26) & 0x3fff, height: le16(b, 28) & 0x3fff };
    if (chunk === "VP8L") {
      const bits = le32(b, 21);
      return { kind: "webp", width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
    }
    return { kind: "webp" };
  }
  if (b.length >= 26 && ascii(b, 0, 2) === "BM") return { kind: "bmp", width: le32(b, 18), height: Math.abs(le32(b, 22) | 0) };
  if (b.length >= 12 && ascii(b, 4, 4) === "ftyp" && heicBrands.has(ascii(b, 8, 4))) return { kind: "heic" };
  return null;
}
