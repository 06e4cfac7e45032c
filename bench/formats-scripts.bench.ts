import { bench, describe } from "vitest";
import { readFileSync } from "node:fs";
import { paginate } from "../frontend/model";
import { parseFountain, writeFountain } from "../frontend/formats/fountain";
import { readFdx, writeFdx } from "../frontend/formats/fdx";
import { exportScriptPdf } from "../frontend/formats/scriptPdf";
import { medianAsyncMs as medianAsync, medianMs, report } from "./model-median";

const fountain = readFileSync(new URL("../testdata/feature.fountain", import.meta.url), "utf8");
const feature = parseFountain(fountain);
const pagination = paginate(feature);
const pages = pagination.pages.length;
const fdx = writeFdx(feature);

// About 50 MiB of Final Draft XML: the feature's paragraphs again and again.
const content = fdx.slice(fdx.indexOf("<Content>") + 10, fdx.indexOf("  </Content>"));
const copies = Math.ceil((50 * 1024 * 1024) / content.length);
const bigFdx = `<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n<FinalDraft DocumentType="Script" Template="No" Version="5">\n  <Content>\n${content.repeat(copies)}  </Content>\n</FinalDraft>\n`;
const mib = (bigFdx.length / 1024 / 1024).toFixed(1);

report(`parseFountain, ${pages}-page feature`, medianMs(() => parseFountain(fountain), 30), 20);
report(`writeFountain, ${pages}-page feature`, medianMs(() => writeFountain(feature), 30), 20);
report(`readFdx, ${pages}-page feature`, medianMs(() => readFdx(fdx), 30), 60);
report(`readFdx, ${mib} MiB`, medianMs(() => readFdx(bigFdx), 3, 1), 10_000);
report(`exportScriptPdf, ${pages} pages (pagination given)`, await medianAsync(() => exportScriptPdf(feature, { pagination }), 7), 800);
report(`exportScriptPdf, ${pages} pages (paginating too)`, await medianAsync(() => exportScriptPdf(feature), 7), 800);

describe("script files", () => {
  bench(`parseFountain ${pages} pages (target median under 20 ms)`, () => {
    parseFountain(fountain);
  });
  bench(`writeFountain ${pages} pages`, () => {
    writeFountain(feature);
  });
  bench(`readFdx ${pages} pages (target under 60 ms)`, () => {
    readFdx(fdx);
  });
  bench(`readFdx ${mib} MiB`, () => {
    readFdx(bigFdx);
  }, { iterations: 3, time: 0 });
  bench(`exportScriptPdf ${pages} pages (target under 800 ms)`, async () => {
    await exportScriptPdf(feature, { pagination });
  }, { iterations: 5, time: 0 });
});
