// Script files in and out: Fountain, Final Draft XML, import detection and plain text, the script PDF.
export { parseFountain, writeFountain, splitCue } from "./fountain";
export { cueText, isContinuationMark } from "./cues";
export { parseXml, elementChildren, firstElement, textOf, XmlError, type XmlNode } from "./xml";
export { readFdx, writeFdx, canExportFdx, FdxError } from "./fdx";
export { classifyLines, styleNameTypes, type LayoutLine } from "./layoutLines";
export { readPlainText, decodeText } from "./plainText";
export {
  importScript,
  detectFormat,
  ImportError,
  importAdvice,
  maxImportBytes,
  openableExtensions,
  type ImportResult,
  type ImportOptions,
  type PdfReader,
} from "./importScript";
export { readDocx } from "./docx";
export { readRtf } from "./rtf";
export { readOsf } from "./osf";
export { readCeltx } from "./celtx";
export { pdfTextLines, type PdfPage, type PdfTextItem } from "./pdfLines";
export { readAvPdf } from "./avPdf";
export { spotFromRows, guessSpotLength, timeRangeSeconds, type AvRowDraft } from "./spot";
export { exportScriptPdf, exportScriptPdfInSlices, type ScriptPdfOptions, type Slicing } from "./scriptPdf";
export { safeFileName, exportFileName, type ScriptExport } from "./fileNames";
