// "Today" and "now" on the device's calendar and clock: an American evening is still today there,
// a New Zealand morning already tomorrow. A process fixes its zone once, so each runs in a child.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import ts from "typescript";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

describe("the local date and clock", () => {
  let dir = "";
  let module = "";
  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "clock-"));
    module = join(dir, "clock.mjs");
    const source = readFileSync(new URL("./clock.ts", import.meta.url), "utf8");
    writeFileSync(module, ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } }).outputText);
  });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  it.each([
    ["America/Los_Angeles", "2026-03-11T03:00:00Z", "2026-03-10", "20:00"],
    ["Pacific/Auckland", "2026-03-10T20:00:00Z", "2026-03-11", "09:00"],
    ["UTC", "2026-03-10T20:00:00Z", "2026-03-10", "20:00"],
  ])("in %s at %s", (zone, instant, date, clock) => {
    const script = `import { localDateText, localClockText } from ${JSON.stringify(module)};
      const at = new Date(${JSON.stringify(instant)});
      process.stdout.write(JSON.stringify([localDateText(at), localClockText(at), at.toISOString().slice(0, 10)]));`;
    const out = execFileSync(process.execPath, ["--input-type=module", "-e", script], { env: { ...process.env, TZ: zone }, encoding: "utf8" });
    const [local, now, utc] = JSON.parse(out) as string[];
    expect([local, now]).toEqual([date, clock]);
    if (zone !== "UTC") expect(utc).not.toBe(local);
  });
});
