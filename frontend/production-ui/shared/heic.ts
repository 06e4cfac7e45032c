// HEIC pictures, decoded by libheif's WebAssembly build: loaded on the first HEIC pick only, compiled
// on the page itself (no worker, no blob: address), so the app's policy allows it.
interface HeifImage {
  get_width(): number;
  get_height(): number;
  display(target: { data: Uint8ClampedArray; width: number; height: number }, done: (result: unknown) => void): void;
  free?: () => void;
}
interface HeifLibrary {
  HeifDecoder: new () => { decode(bytes: Uint8Array): HeifImage[] };
}

let loading: Promise<HeifLibrary> | null = null;

/** Loads and compiles the decoder once; a failure is tried again on the next call. */
export function loadHeicReader(): Promise<HeifLibrary> {
  loading ??= import("libheif-js/libheif-wasm/libheif-bundle.mjs")
    .then(async (m) => {
      const made = (m.default as (options?: object) => unknown)();
      const lib = (made instanceof Promise ? await made : made) as HeifLibrary & { ready?: Promise<unknown> };
      if (lib.ready) await lib.ready;
      return lib;
    })
    .catch((e: unknown) => {
      loading = null; // a failed load is tried again on the next pick
      throw e;
    });
  return loading;
}

/** The first picture of a HEIC file as pixels; throws when the file cannot be read or is too large. */
export async function decodeHeic(bytes: Uint8Array, maxPixels: number): Promise<ImageData> {
  const lib = await loadHeicReader();
  const images = new lib.HeifDecoder().decode(bytes);
  const image = images[0];
  if (!image) throw new Error("no picture in the file");
  try {
    const width = image.get_width();
    const height = image.get_height();
    if (!width || !height) throw new Error("no picture in the file");
    if (width * height > maxPixels) throw new RangeError("too many pixels");
    const pixels = new ImageData(width, height);
    await new Promise<void>((resolve, reject) =>
      image.display({ data: pixels.data, width, height }, (result) => (result ? resolve() : reject(new Error("could not decode")))),
    );
    return pixels;
  } finally {
    for (const i of images) i.free?.();
  }
}
