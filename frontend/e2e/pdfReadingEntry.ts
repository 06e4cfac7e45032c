// The page script of the PDF-reading browser test: the real PDF library, its worker and a canvas,
// with a stand-in recogniser that finds three words on every page.
import * as pdfjs from "pdfjs-dist";
import { canvasTarget } from "../app/extractPdfText";
import { readPdfPages, type PdfLibrary, type RecognisedPage } from "../app/pdfReading";

pdfjs.GlobalWorkerOptions.workerSrc = "/pdf.worker.min.mjs";

const box = (x0: number, y0: number, x1: number, y1: number) => ({ x0, y0, x1, y1 });
const page: RecognisedPage = {
  blocks: [{ paragraphs: [{ lines: [{ bbox: box(324, 300, 900, 336), words: [{ text: "INT.", confidence: 90, bbox: box(324, 300, 396, 336) }, { text: "DOCK", confidence: 90, bbox: box(420, 300, 516, 336) }, { text: "NIGHT", confidence: 90, bbox: box(540, 300, 660, 336) }] }] }] }],
};

async function readScan(data: number[]) {
  const progress: [number, number][] = [];
  const seen = { started: 0, ended: 0, recognised: 0, sizes: new Set<string>(), white: true };
  const pages = await readPdfPages(pdfjs as unknown as PdfLibrary, new Uint8Array(data), {
    progress: (done, total) => progress.push([done, total]),
    recognition: {
      makeTarget: canvasTarget,
      startRecogniser: async () => {
        seen.started++;
        return {
          recognise: async (canvas) => {
            const c = canvas as HTMLCanvasElement;
            seen.recognised++;
            seen.sizes.add(`${c.width}x${c.height}`);
            // The corner stays white: the canvas was filled before the page was drawn.
            const corner = (c.getContext("2d") as CanvasRenderingContext2D).getImageData(0, 0, 1, 1).data;
            if (corner[0] !== 255 || corner[1] !== 255 || corner[2] !== 255) seen.white = false;
            return page;
          },
          end: async () => {
            seen.ended++;
          },
        };
      },
    },
  });
  return { pages: pages.length, first: pages[0], progress, started: seen.started, ended: seen.ended, recognised: seen.recognised, sizes: [...seen.sizes], white: seen.white };
}

Object.assign(globalThis, { readScan });
