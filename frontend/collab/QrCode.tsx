// A QR code on the page, drawn as SVG; the generator is fetched from the app's own bundle on first use.
import { useEffect, useState } from "react";
import type { QrDrawing } from "./qrCode";

export function QrCode({ text, label }: { text: string; label: string }) {
  const [drawing, setDrawing] = useState<{ text: string; qr: QrDrawing } | null>(null);
  useEffect(() => {
    let live = true;
    void import("./qrCode").then((m) => {
      if (live) setDrawing({ text, qr: m.qrDrawing(text) });
    });
    return () => {
      live = false;
    };
  }, [text]);
  const qr = drawing?.text === text ? drawing.qr : null;
  if (!qr) return <div className="qr-code" role="img" aria-label={label} aria-busy="true" />;
  return (
    <svg className="qr-code" role="img" aria-label={label} viewBox={`0 0 ${qr.size} ${qr.size}`} shapeRendering="crispEdges">
      <rect width={qr.size} height={qr.size} fill="#fff" />
      <path d={qr.path} fill="#000" />
    </svg>
  );
}
