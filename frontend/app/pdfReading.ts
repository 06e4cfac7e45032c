// Reading a PDF's pages for import: its text items, or for scanned pages the words a recogniser finds.
// The PDF library, the recogniser and the canvas are handed in, so Node reads text PDFs with the same code.
import type { PdfPage, PdfTextItem } from "../formats/pdfLines";

/** Below this many non-blank characters a PDF counts as scanned pages. */
export const scannedBelow = 200;
export const maxRecognisedPages = 300;
export const renderScale = 3;
export const minConfidence = 20;

interface Viewport {
  width: number;
  height: number;
  convertToViewportPoint(x: number, y: number): number[];
}

/** What is used of a PDF page. */
export interface PdfPageHandle {
  getViewport(options: { scale: number }): Viewport;
  /** The text content in pieces; read with a reader, since WebKit's streams are not async-iterable. */
  streamTextContent(): ReadableStream<{ items: readonly object[] }>;
  render(options: { canvas: unknown; canvasContext: unknown; viewport: Viewport; background?: string }): { promise: Promise<unknown> };
  cleanup(): unknown;
}

/** What is used of an open PDF. */
export interface PdfDocumentHandle {
  numPages: number;
  getPage(n: number): Promise<PdfPageHandle>;
  destroy(): Promise<unknown>;
}

/** What is used of the PDF library: opening a document from bytes. */
export interface PdfLibrary {
  getDocument(params: Record<string, unknown>): { promise: Promise<PdfDocumentHandle>; destroy(): Promise<unknown> };
}

type Box = { x0: number; y0: number; x1: number; y1: number };

/** A recognised page as the engine gives it: blocks of paragraphs of lines of words. */
export interface RecognisedPage {
  blocks?:
    | {
        paragraphs: { lines: { bbox: Box; words: { text: string; confidence: number; bbox: Box }[] }[] }[];
      }[]
    | null;
}

/** A canvas to render onto, with its 2D context. */
export interface RenderTarget {
  canvas: unknown;
  context: unknown;
  /** Resizes the canvas and fills it with white. */
  reset(width: number, height: number): void;
  release(): void;
}

export interface Recogniser {
  recognise(canvas: unknown): Promise<RecognisedPage>;
  end(): Promise<unknown>;
}

/** What rendering and recognition need; absent where there is no window. */
export interface RecognitionSetup {
  startRecogniser(): Promise<Recogniser>;
  makeTarget(): RenderTarget;
}

export interface PdfReadOptions {
  /** Extra options for opening the document (asset addresses). */
  documentOptions?: Record<string, unknown>;
  recognition?: RecognitionSetup;
  progress?: (done: number, total: number) => void;
  signal?: AbortSignal;
}

function aborted(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw signal.reason ?? new DOMException("Aborted", "AbortError");
}

interface RawItem {
  str?: unknown;
  transform?: number[];
  width?: number;
  height?: number;
}

/**
 * One page's text items placed in the page as seen: through the viewport at scale 1, so a view box
 * with an origin off zero or a page turned by /Rotate gives the same places as a plain page.
 */
async function pageText(page: PdfPageHandle): Promise<PdfPage> {
  const viewport = page.getViewport({ scale: 1 });
  const items: PdfTextItem[] = [];
  const reader = page.streamTextContent().getReader();
  for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
    for (const raw of chunk.value.items as RawItem[]) {
      if (typeof raw.str !== "string" || !raw.transform) continue;
      const [vx, vy] = viewport.convertToViewportPoint(raw.transform[4], raw.transform[5]);
      items.push({ str: raw.str, x: vx, y: viewport.height - vy, width: raw.width ?? 0, height: raw.height ?? 0 });
    }
  }
  return { width: viewport.width, height: viewport.height, items };
}

/** The positioned items of a recognised page, in points; words join a line's y, words a space apart get one. */
export function recognisedItems(result: RecognisedPage, pageHeight: number, scale = renderScale): PdfTextItem[] {
  const items: PdfTextItem[] = [];
  for (const block of result.blocks ?? []) {
    for (const paragraph of block.paragraphs) {
      for (const line of paragraph.lines) {
        const y = pageHeight - line.bbox.y1 / scale;
        for (const word of line.words) {
          if (word.text.trim() === "" || word.confidence < minConfidence) continue;
          items.push({
            str: word.text,
            x: word.bbox.x0 / scale,
            y,
            width: (word.bbox.x1 - word.bbox.x0) / scale,
            height: (word.bbox.y1 - word.bbox.y0) / scale,
          });
        }
      }
    }
  }
  for (let k = 0; k + 1 < items.length; k++) {
    const a = items[k];
    const b = items[k + 1];
    if (b.y === a.y && b.x > a.x + a.width) items[k] = { ...a, str: `${a.str} ` };
  }
  return items;
}

async function recognisePages(doc: PdfDocumentHandle, pages: readonly PdfPage[], setup: RecognitionSetup, options: PdfReadOptions): Promise<PdfPage[]> {
  const total = Math.min(doc.numPages, maxRecognisedPages);
  const out: PdfPage[] = [];
  let recogniser: Recogniser | undefined;
  let target: RenderTarget | undefined;
  try {
    recogniser = await setup.startRecogniser();
    target = setup.makeTarget();
    for (let h = 1; h <= total; h++) {
      options.progress?.(h - 1, total);
      aborted(options.signal);
      const page = await doc.getPage(h);
      try {
        const viewport = page.getViewport({ scale: renderScale });
        target.reset(Math.ceil(viewport.width), Math.ceil(viewport.height));
        await page.render({ canvas: target.canvas, canvasContext: target.context, viewport, background: "white" }).promise;
      } finally {
        page.cleanup();
      }
      aborted(options.signal);
      const result = await recogniser.recognise(target.canvas);
      const own = pages[h - 1];
      out.push({ width: own.width, height: own.height, items: recognisedItems(result, own.height) });
    }
    options.progress?.(total, total);
    return out;
  } finally {
    target?.release();
    await recogniser?.end();
  }
}

const nonBlank = (pages: readonly PdfPage[]): number => pages.reduce((sum, p) => sum + p.items.reduce((s, i) => s + i.str.trim().length, 0), 0);

/** The pages of a PDF: its text items, or when it holds almost no text and can be rendered, recognised words. */
export async function readPdfPages(library: PdfLibrary, bytes: Uint8Array, options: PdfReadOptions = {}): Promise<PdfPage[]> {
  aborted(options.signal);
  // The worker takes the buffer it is given, so it gets a copy.
  const task = library.getDocument({
    data: bytes.slice(),
    isEvalSupported: false,
    useSystemFonts: false,
    disableFontFace: true,
    ...options.documentOptions,
  });
  let doc: PdfDocumentHandle | undefined;
  try {
    doc = await task.promise;
    const pages: PdfPage[] = [];
    for (let n = 1; n <= doc.numPages; n++) {
      aborted(options.signal);
      const page = await doc.getPage(n);
      try {
        pages.push(await pageText(page));
      } finally {
        page.cleanup();
      }
    }
    if (nonBlank(pages) >= scannedBelow || !options.recognition) return pages;
    return await recognisePages(doc, pages, options.recognition, options);
  } finally {
    if (doc) await doc.destroy();
    else await task.destroy();
  }
}
