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
    recognise: async (canvas) => (await worker.recognize(canvas as HTMLCanvasElement, {}, { blocks: true })).data as unknown as RecognisedPage,
    end: () => worker.terminate(),
  };
}

function makeTarget(): RenderTarget {
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d");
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

const recognition: RecognitionSetup = { startRecogniser, makeTarget };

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
