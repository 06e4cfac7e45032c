// Fountain to PDF as one whole process: the command bundled for Node, run under /usr/bin/time.
import { bench, describe } from "vitest";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const root = fileURLToPath(new URL("..", import.meta.url));
const out = mkdtempSync(join(tmpdir(), "fountain-pdf-"));
await build({
  root,
  logLevel: "silent",
  configFile: false,
  ssr: { noExternal: true },
  build: { ssr: join(root, "bench/fountain-pdf.ts"), outDir: out, emptyOutDir: true, minify: true, rollupOptions: { output: { entryFileNames: "fountain-pdf.mjs" } } },
});
const command = join(out, "fountain-pdf.mjs");
const script = join(root, "testdata/feature.fountain");
const pdf = join(out, "feature.pdf");

interface Run {
  seconds: number;
  rssMiB: number;
}

const runOnce = () => execFileSync(process.execPath, [command, script, pdf], { stdio: "ignore" });

/** One run under /usr/bin/time -v: wall time and peak resident memory. */
function timed(): Run {
  const report = join(out, "time.txt");
  execFileSync("/usr/bin/time", ["-v", "-o", report, process.execPath, command, script, pdf], { stdio: "ignore" });
  const text = readFileSync(report, "utf8");
  const wall = (/Elapsed \(wall clock\) time \([^)]*\): ([\d:.]+)/.exec(text) as RegExpExecArray)[1];
  const rss = (/Maximum resident set size \(kbytes\): (\d+)/.exec(text) as RegExpExecArray)[1];
  return { seconds: wall.split(":").reduce((sum, part) => sum * 60 + Number(part), 0), rssMiB: Number(rss) / 1024 };
}

runOnce();
const runs = Array.from({ length: 9 }, timed);
const median = (xs: number[]) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pages = execFileSync("pdfinfo", [pdf], { encoding: "utf8" }).match(/Pages:\s+(\d+)/)?.[1];
console.log(
  `Fountain to PDF, one process, ${pages} pages: median ${median(runs.map((r) => r.seconds)).toFixed(3)} s (target at most 0.31 s), ` +
    `peak memory ${Math.max(...runs.map((r) => r.rssMiB)).toFixed(1)} MiB (target under 100 MiB)`,
);

describe("script PDF, whole process", () => {
  bench("node fountain-pdf.mjs feature.fountain (target at most 0.31 s)", () => {
    runOnce();
  }, { iterations: 5, time: 0 });
});
