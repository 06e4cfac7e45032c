// The PDF reader of the app and the browser: the PDF library in its own worker, and for scanned
// pages the text recogniser in another, every file served from the app's own assets.
import type { PdfPage } from "../formats/pdfLines";
import { readPdfPages, type PdfLibrary, type RecognisedPage, type Recogniser, type RecognitionSetup, type RenderTarget } from "./pdfReading";

const at = (path: string): string => new URL(path, location.href).href;

let library: Promise<PdfLibrary> | undefined;

/** The PDF library, loaded on the first PDF and kept; a failed load is tried again next time. */
function pdfLibrary(): Promise<PdfLibrary> {
  library ??= import("pdfjs-dist").then(
    (pdfjs) => {
      pdfjs.GlobalWorkerOptions.workerSrc = at("/assets/pdfjs/pdf.worker.min.mjs");
      return pdfjs as unknown as PdfLibrary;
    },
    (error: unknown) => {
      library = undefined;
      throw error;
    },
  );
  return library;
}

// A module with one function that returns a 128-bit vector: valid only where WebAssembly SIMD is.
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);

/** True when this web view runs WebAssembly SIMD. */
export function simdSupported(): boolean {
  try {
    return WebAssembly.validate(simdProbe);
  } catch {
    return false;
  }
}

/** The engine build this web view runs: one of the two the app ships. */
export const recogniserCore = (): string => (simdSupported() ? "/ocr/tesseract-core-simd-lstm.wasm.js" : "/ocr/tesseract-core-lstm.wasm.js");

/**
 * A rendered page as a binary PGM image: the engine reads it as it is, where a canvas would first be
 * encoded as PNG and decoded again in the worker.
 */
export function greyImage(canvas: HTMLCanvasElement): Uint8Array {
  const { width, height } = canvas;
  const rgba = (canvas.getContext("2d") as CanvasRenderingContext2D).getImageData(0, 0, width, height).data;
  const header = new TextEncoder().encode(`P5\n${width} ${height}\n255\n`);
  const out = new Uint8Array(header.length + width * height);
  out.set(header);
  for (let i = 0, o = header.length; i < rgba.length; i += 4, o++) out[o] = (rgba[i] * 77 + rgba[i + 1] * 150 + rgba[i + 2] * 29) >> 8;
  return out;
}

async function startRecogniser(): Promise<Recogniser> {
  const { createWorker, OEM } = await import("tesseract.js");
  const worker = await createWorker("eng", OEM.LSTM_ONLY, {
    workerPath: at("/ocr/worker.min.js"),
    corePath: at(recogniserCore()),
    langPath: at("/ocr"),
    gzip: true,
    cacheMethod: "none",
    workerBlobURL: false,
  });
  return {
    recognise: async (canvas) => {
      // The browser build of the engine takes the bytes of an image file as they are.
      const image = greyImage(canvas as HTMLCanvasElement) as unknown as Parameters<typeof worker.recognize>[0];
      return (await worker.recognize(image, {}, { blocks: true })).data as unknown as RecognisedPage;
    },
    end: () => worker.terminate(),
  };
}

/** One canvas for rendering pages, filled white before each; emptied when released. */
export function canvasTarget(): RenderTarget {
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("No canvas to render the scanned pages on.");
  return {
    canvas,
    context,
    reset(width, height) {
      canvas.width = width;
      canvas.height = height;
      context.fillStyle = "#ffffff";
      context.fillRect(0, 0, width, height);
    },
    release() {
      canvas.width = 0;
      canvas.height = 0;
    },
  };
}

const recognition: RecognitionSetup = { startRecogniser, makeTarget: canvasTarget };

/** The pages of a PDF for import; scanned pages are recognised here, page by page. */
export async function extractPdfText(bytes: Uint8Array, progress?: (done: number, total: number) => void, signal?: AbortSignal): Promise<PdfPage[]> {
  return readPdfPages(await pdfLibrary(), bytes, {
    documentOptions: {
      wasmUrl: at("/assets/pdfjs/wasm/"),
      standardFontDataUrl: at("/assets/pdfjs/standard_fonts/"),
      cMapUrl: at("/assets/pdfjs/cmaps/"),
      cMapPacked: true,
    },
    recognition: typeof document === "undefined" ? undefined : recognition,
    progress,
    signal,
  });
}
