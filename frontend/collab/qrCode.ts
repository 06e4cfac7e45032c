// A QR code as SVG drawn here from the code's own modules: quiet zone of one module, error
// correction level M. Nothing is fetched; the text never leaves the page.
import QRCode from "qrcode";

export interface QrDrawing {
  /** Modules across, quiet zone included. */
  size: number;
  /** One path of unit squares, one per dark module. */
  path: string;
}

export const qrQuietZone = 1;

export function qrDrawing(text: string): QrDrawing {
  const { modules } = QRCode.create(text, { errorCorrectionLevel: "M" });
  const n = modules.size;
  const parts: string[] = [];
  for (let row = 0; row < n; row++) {
    for (let col = 0; col < n; col++) {
      if (modules.get(row, col)) parts.push(`M${col + qrQuietZone} ${row + qrQuietZone}h1v1h-1z`);
    }
  }
  return { size: n + 2 * qrQuietZone, path: parts.join("") };
}

/** The same drawing as a standalone SVG document. */
export function qrSvg(text: string): string {
  const { size, path } = qrDrawing(text);
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" shape-rendering="crispEdges"><rect width="${size}" height="${size}" fill="#fff"/><path d="${path}" fill="#000"/></svg>`;
}
