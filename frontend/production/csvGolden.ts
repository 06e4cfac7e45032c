// Golden files and Python's csv reader for the CSV tests (Node only: it runs python3).
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect } from "vitest";

const goldenDir = join(__dirname, "golden");
const scratch = mkdtempSync(join(tmpdir(), "framewick-csv-"));
let count = 0;

/** The text compared byte for byte with its golden file; UPDATE_GOLDEN=1 writes it. */
export function expectGolden(name: string, text: string): void {
  const path = join(goldenDir, name);
  if (process.env.UPDATE_GOLDEN === "1") {
    mkdirSync(goldenDir, { recursive: true });
    writeFileSync(path, text);
  }
  expect(text).toBe(readFileSync(path, "utf8"));
}

// One Python for the whole test file, started as the file loads: a busy machine takes seconds to
// start one, which then overlaps the tests before the first reading instead of adding to each.
// Each line it reads names a CSV file; it answers with the file's rows as one line of JSON.
const reader = `import csv, json, sys
for line in sys.stdin:
    try:
        rows = list(csv.reader(open(line.rstrip("\\n"), newline="", encoding="utf-8-sig")))
        print(json.dumps({"rows": rows}), flush=True)
    except Exception as error:
        print(json.dumps({"error": repr(error)}), flush=True)
`;

type Answer = { rows: string[][] } | { error: string };
const waiting: { resolve(rows: string[][]): void; reject(error: Error): void }[] = [];
let broken: Error | null = null;
const python = spawn("python3", ["-c", reader], { stdio: ["pipe", "pipe", "pipe"] });
python.unref();
let heard = "";
let said = "";
python.stdout.setEncoding("utf8");
python.stdout.on("data", (chunk: string) => {
  heard += chunk;
  for (let end = heard.indexOf("\n"); end >= 0; end = heard.indexOf("\n")) {
    const answer = JSON.parse(heard.slice(0, end)) as Answer;
    heard = heard.slice(end + 1);
    const next = waiting.shift();
    if ("rows" in answer) next?.resolve(answer.rows);
    else next?.reject(new Error(`Python could not read the CSV: ${answer.error}`));
  }
});
python.stderr.setEncoding("utf8");
python.stderr.on("data", (chunk: string) => (said += chunk));
const fail = (error: Error) => {
  broken ??= error;
  for (const next of waiting.splice(0)) next.reject(broken);
};
python.on("error", fail);
python.on("exit", (code) => fail(new Error(`python3 stopped (${code}): ${said}`)));
for (const stream of [python.stdin, python.stdout, python.stderr]) (stream as unknown as { unref?: () => void }).unref?.();

/** Rows as Python's csv module reads the text. */
export function pythonCsv(text: string): Promise<string[][]> {
  const path = join(scratch, `f${count++}.csv`);
  writeFileSync(path, text);
  if (broken) return Promise.reject(broken);
  return new Promise((resolve, reject) => {
    waiting.push({ resolve, reject });
    python.stdin.write(`${path}\n`);
  });
}
