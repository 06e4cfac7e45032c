// The previs files of this device: an indexed database from asset id to the file, and a page-wide
// cache of object URLs. Each call opens the database and runs one request in its own transaction.
import { maxPicturePixels } from "../shared/pictures";
import { readPictureHeader } from "../shared/pictureHeader";

declare global {
  interface Window {
    /** Set by tests: every write to the file store fails, as a full disk does. */
    __framewickFailMediaStore?: boolean;
  }
}

const dbName = "quillary-media";
const storeName = "files";

/** A file held here: its object URL and the stored Blob's own type. */
export interface StoredMedia {
  url: string;
  type: string;
  blob: Blob;
}

const cache = new Map<string, StoredMedia>();

function openStore(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(dbName, 1);
    open.onupgradeneeded = () => {
      if (!open.result.objectStoreNames.contains(storeName)) open.result.createObjectStore(storeName);
    };
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error ?? new Error("The file store could not be opened."));
    open.onblocked = () => reject(new Error("The file store is blocked."));
  });
}

/** Runs one request in a transaction of its own and gives its result once the transaction is done. */
async function run<T>(mode: IDBTransactionMode, request: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await openStore();
  try {
    return await new Promise<T>((resolve, reject) => {
      const tx = db.transaction(storeName, mode);
      const req = request(tx.objectStore(storeName));
      tx.oncomplete = () => resolve(req.result);
      tx.onerror = () => reject(tx.error ?? req.error ?? new Error("The file store failed."));
      tx.onabort = () => reject(tx.error ?? new Error("The file store stopped."));
    });
  } finally {
    db.close();
  }
}

function remember(id: string, blob: Blob): StoredMedia {
  const held = cache.get(id);
  if (held) return held;
  const entry = { url: URL.createObjectURL(blob), type: blob.type, blob };
  cache.set(id, entry);
  return entry;
}

/** Revokes and drops what the page holds for an asset: its URL and its thumbnail. */
function forget(id: string) {
  const held = cache.get(id);
  if (held) URL.revokeObjectURL(held.url);
  cache.delete(id);
  forgetThumbnail(id);
}

/** Stores the file under the id and caches its object URL; tells whether the store kept it. */
export async function putMediaBlob(id: string, file: Blob): Promise<{ url: string; stored: boolean }> {
  let stored = true;
  try {
    if (typeof window !== "undefined" && window.__framewickFailMediaStore) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    await run("readwrite", (s) => s.put(file, id));
  } catch {
    stored = false;
  }
  forget(id);
  return { url: remember(id, file).url, stored };
}

/** The file of an asset with its object URL, or null when it is not on this device. */
export async function storedMedia(id: string): Promise<StoredMedia | null> {
  const held = cache.get(id);
  if (held) return held;
  let value: unknown;
  try {
    value = await run("readonly", (s) => s.get(id));
  } catch {
    return null;
  }
  if (!(value instanceof Blob)) return null;
  return remember(id, value);
}

/** The asset's object URL, or undefined when its file is not on this device. */
export async function mediaUrl(id: string): Promise<string | undefined> {
  return (await storedMedia(id))?.url;
}

/** Revokes and forgets the cached URL, then deletes the stored file. */
export async function deleteMediaBlob(id: string): Promise<void> {
  forget(id);
  try {
    await run("readwrite", (s) => s.delete(id));
  } catch {
    // A file that cannot be deleted stays until the browser's data is cleared.
  }
}

// ---- thumbnails ----

/** The longest side of a panel's picture. */
export const thumbnailSide = 640;
const thumbnails = new Map<string, Promise<string | null>>();

function forgetThumbnail(id: string) {
  const made = thumbnails.get(id);
  thumbnails.delete(id);
  void made?.then((url) => url && URL.revokeObjectURL(url));
}

const fits = (b: ImageBitmap) => Math.max(b.width, b.height) <= thumbnailSide;

/** Resizes a bitmap so its longer side is at most 640 pixels. */
async function fitBitmap(bitmap: ImageBitmap): Promise<ImageBitmap> {
  if (fits(bitmap)) return bitmap;
  const wide = bitmap.width >= bitmap.height;
  const small = await createImageBitmap(bitmap, wide ? { resizeWidth: thumbnailSide, resizeQuality: "medium" } : { resizeHeight: thumbnailSide, resizeQuality: "medium" });
  bitmap.close();
  return small;
}

/** Whether a file is a drawing in SVG, from its type or its first characters. */
export async function isSvgPicture(blob: Blob): Promise<boolean> {
  if (blob.type !== "image/svg+xml") return false;
  const head = (await blob.slice(0, 4096).text()).replace(/^\uFEFF/, "").trimStart();
  return /^(<\?xml[^>]*>\s*)?(<!--[\s\S]*?-->\s*)*(<!DOCTYPE svg[^>]*>\s*)?<svg[\s>]/i.test(head);
}

/** A drawing's small copy: drawn as a picture by the page (never opened as a page, so nothing in it runs). */
async function drawSvgThumbnail(blob: Blob): Promise<string | null> {
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const side = Math.max(image.naturalWidth, image.naturalHeight) || thumbnailSide;
    const scale = Math.min(1, thumbnailSide / side);
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round((image.naturalWidth || thumbnailSide) * scale));
    canvas.height = Math.max(1, Math.round((image.naturalHeight || thumbnailSide) * scale));
    const g = canvas.getContext("2d");
    if (!g) return null;
    g.fillStyle = "#fff";
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.drawImage(image, 0, 0, canvas.width, canvas.height);
    const small = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", 0.85));
    return small ? URL.createObjectURL(small) : null;
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function drawThumbnail(blob: Blob): Promise<string | null> {
  if (await isSvgPicture(blob)) return drawSvgThumbnail(blob);
  // The header gives the longer side, so the decoder resizes as it decodes; a turned photo is
  // fitted once more.
  const header = readPictureHeader(new Uint8Array(await blob.slice(0, 64 * 1024).arrayBuffer()));
  if (!header) return null;
  const { width, height } = header;
  if (width && height && width * height > maxPicturePixels) return null;
  const resize: ImageBitmapOptions =
    !width || !height || Math.max(width, height) <= thumbnailSide
      ? {}
      : width >= height
        ? { resizeWidth: thumbnailSide, resizeQuality: "medium" }
        : { resizeHeight: thumbnailSide, resizeQuality: "medium" };
  const bitmap = await fitBitmap(await createImageBitmap(blob, resize));
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const g = canvas.getContext("2d");
  if (!g) return null;
  g.fillStyle = "#fff";
  g.fillRect(0, 0, canvas.width, canvas.height);
  g.drawImage(bitmap, 0, 0);
  bitmap.close();
  const small = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", 0.85));
  return small ? URL.createObjectURL(small) : null;
}

/**
 * A small copy of an asset's picture, at most 640 pixels on its longer side, made once per asset and
 * held in memory; null when the file is not here or is no picture.
 */
export function mediaThumbnail(id: string): Promise<string | null> {
  let made = thumbnails.get(id);
  if (!made) {
    made = storedMedia(id)
      .then((held) => (held && held.type.startsWith("image/") ? drawThumbnail(held.blob) : null))
      .catch(() => null);
    thumbnails.set(id, made);
  }
  return made;
}
