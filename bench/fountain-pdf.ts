// A whole-process Fountain to PDF command: `node fountain-pdf.mjs script.fountain out.pdf`.
// script-pdf-process.bench.ts bundles it and times it as one process.
import { readFileSync, writeFileSync } from "node:fs";
import { parseFountain } from "../frontend/formats/fountain";
import { exportScriptPdf } from "../frontend/formats/scriptPdf";

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error("usage: fountain-pdf <script.fountain> <out.pdf>");
  process.exit(2);
}
const doc = parseFountain(readFileSync(input, "utf8"));
writeFileSync(output, await exportScriptPdf(doc));
