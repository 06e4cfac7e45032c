// Golden files and Python's csv reader for the CSV tests (Node only: it spawns python3).
import { execFileSync } from "node:child_process";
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

/** Rows as Python's csv module reads the text. */
export function pythonCsv(text: string): string[][] {
  const path = join(scratch, `f${count++}.csv`);
  writeFileSync(path, text);
  const out = execFileSync(
    "python3",
    ["-c", "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')))))", path],
    { encoding: "utf8" },
  );
  return JSON.parse(out) as string[][];
}
