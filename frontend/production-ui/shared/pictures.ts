// Pictures the user adds: checked from their header, then downscaled to a JPEG of at most 900 pixels.
import { productionLimits } from "../../production/production";
import { readPictureHeader, type PictureKind } from "./pictureHeader";

export const maxPictureBytes = 50 * 1024 * 1024;
export const maxPicturePixels = 100_000_000;
// Tried in turn until the data URL fits its field: lower quality first, then smaller.
const qualities = [0.82, 0.65, 0.5];
const sides = [900, 720, 560, 440, 340, 260, 200];

/** Why a picture was not added. */
export class PictureRefusal extends Error {}
/** A picture that does not fit its record's field even at the lowest quality and size tried. */
export class PictureTooDetailed extends PictureRefusal {}

const refusals = {
  unreadable: "not a readable picture",
  heicReader: "the HEIC reader could not be loaded",
  bytes: "over 50 MiB",
  pixels: "over 100 million pixels",
  detail: "too detailed to keep, even made smaller",
} as const;

/** Refuses a file before decoding: too large, of a kind not read, or too many pixels by its header; gives its kind. */
export async function checkPicture(file: Blob): Promise<PictureKind> {
  if (file.size > maxPictureBytes) throw new PictureRefusal(refusals.bytes);
  const head = new Uint8Array(await file.slice(0, 64 * 1024).arrayBuffer());
  const header = readPictureHeader(head);
  if (!header) throw new PictureRefusal(refusals.unreadable);
  if (header.width !== undefined && header.height !== undefined && header.width * header.height > maxPicturePixels)
    throw new PictureRefusal(refusals.pixels);
  return header.kind;
}

function decode(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new PictureRefusal(refusals.unreadable));
    image.src = url;
  });
}

/** A HEIC file's pixels on a canvas, through the decoder loaded on the first HEIC pick. */
async function decodeHeicFile(file: Blob): Promise<HTMLCanvasElement> {
  let heic: typeof import("./heic");
  try {
    heic = await import("./heic");
    await heic.loadHeicReader();
  } catch {
    throw new PictureRefusal(refusals.heicReader);
  }
  const { decodeHeic } = heic;
  let pixels: ImageData;
  try {
    pixels = await decodeHeic(new Uint8Array(await file.arrayBuffer()), maxPicturePixels);
  } catch (e) {
    throw new PictureRefusal(e instanceof RangeError ? refusals.pixels : refusals.unreadable);
  }
  const canvas = document.createElement("canvas");
  canvas.width = pixels.width;
  canvas.height = pixels.height;
  canvas.getContext("2d")?.putImageData(pixels, 0, 0);
  return canvas;
}

/**
 * The picture as a JPEG data URL, its longer side at most 900 pixels, transparent areas white, in at
 * most `maxChars` characters (the record's field): encoded at lower quality, then smaller, until it fits.
 */
export async function downscalePicture(file: Blob, maxChars: number = productionLimits.maxImageChars): Promise<string> {
  const kind = await checkPicture(file);
  if (kind === "heic") return drawDownscaled(await decodeHeicFile(file), (c) => [c.width, c.height], maxChars);
  const url = URL.createObjectURL(file);
  try {
    return drawDownscaled(await decode(url), (i) => [i.naturalWidth, i.naturalHeight], maxChars);
  } finally {
    URL.revokeObjectURL(url);
  }
}

function drawDownscaled<T extends CanvasImageSource>(image: T, size: (image: T) => [number, number], maxChars: number): string {
  const [w, h] = size(image);
  if (!w || !h) throw new PictureRefusal(refusals.unreadable);
  if (w * h > maxPicturePixels) throw new PictureRefusal(refusals.pixels);
  const canvas = document.createElement("canvas");
  const g = canvas.getContext("2d");
  if (!g) throw new PictureRefusal(refusals.unreadable);
  let drawn = 0;
  for (const side of sides) {
    const longest = Math.min(side, Math.max(w, h));
    if (longest === drawn) continue;
    drawn = longest;
    const factor = longest / Math.max(w, h);
    canvas.width = Math.max(1, Math.round(w * factor));
    canvas.height = Math.max(1, Math.round(h * factor));
    g.fillStyle = "#fff";
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.drawImage(image, 0, 0, canvas.width, canvas.height);
    for (const quality of qualities) {
      const url = canvas.toDataURL("image/jpeg", quality);
      if (url.length <= maxChars) return url;
    }
  }
  throw new PictureTooDetailed(refusals.detail);
}

export interface AddedPictures {
  pictures: string[];
  /** The notice naming each refused file and why; null when every file was added. */
  notice: string | null;
  /** The names of the files that do not fit their field even made smaller. */
  tooDetailed: string[];
}

/** Downscales each file in order, keeping the ones that work and naming the others. */
export async function downscalePictures(files: readonly File[], maxChars?: number): Promise<AddedPictures> {
  const pictures: string[] = [];
  const refused: string[] = [];
  const tooDetailed: string[] = [];
  for (const file of files) {
    try {
      pictures.push(await downscalePicture(file, maxChars));
    } catch (e) {
      if (e instanceof PictureTooDetailed) tooDetailed.push(file.name);
      refused.push(`${file.name} (${e instanceof PictureRefusal ? e.message : refusals.unreadable})`);
    }
  }
  const notice = refused.length
    ? `Could not add ${refused.length === 1 ? "a picture" : `${refused.length} pictures`}: ${refused.join("; ")}.`
    : null;
  return { pictures, notice, tooDetailed };
}

/** The notice for pictures too detailed to keep; null for none. */
export const tooDetailedNotice = (names: readonly string[]) =>
  names.length ? `${names.join(", ")} ${names.length === 1 ? "is" : "are"} ${refusals.detail}; photograph closer or crop.` : null;
