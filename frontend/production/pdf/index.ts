// The production PDF writers. Loaded on demand, so the PDF library stays out of the start-up bundle.
export { callSheetPdf, type CallSheetPdfInput } from "./callSheet";
export { breakdownSheetsPdf, type BreakdownSheetsPdfInput } from "./breakdownSheets";
export { elementDetailPdf, type ElementDetailPdfInput } from "./elementDetail";
export { dealMemoPdf, type DealMemoPdfInput } from "./dealMemo";
export { dailyReportPdf, type DailyReportPdfInput } from "./dailyReport";
export { cueSheetPdf, type CueSheetPdfInput } from "./cueSheet";
export { creditsPdf, type CreditsPdfInput } from "./credits";
export { printableDocument } from "./printable";
