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
export { exportScriptPdf, exportScriptPdfInSlices, type ScriptPdfOptions, type Slicing } from "./scriptPdf";
export { safeFileName, exportFileName, type ScriptExport } from "./fileNames";
