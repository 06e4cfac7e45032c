import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import ts from "typescript";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { sunTimeCases } from "./sunTimes.cases";

// The times follow the device's own time zone, which a running process fixes
// once; each zone therefore runs in a child process of its own.
describe("sunTimes in the device's time zone", () => {
  let dir = "";
  let module = "";
  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "suntimes-"));
    module = join(dir, "sunTimes.mjs");
    const source = readFileSync(new URL("./sunTimes.ts", import.meta.url), "utf8");
    const js = ts.transpileModule(source, {
      compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
    }).outputText;
    writeFileSync(module, js);
  });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  function inZone(zone: string, date: string, [lat, lon]: readonly [number, number]): unknown {
    const script = `import { sunTimes } from ${JSON.stringify(module)};
      process.stdout.write(JSON.stringify(sunTimes(${JSON.stringify(date)}, ${lat}, ${lon})));`;
    const out = execFileSync(process.execPath, ["--input-type=module", "-e", script], {
      env: { ...process.env, TZ: zone },
      encoding: "utf8",
    });
    return JSON.parse(out);
  }

  it.each(sunTimeCases)("in %s on %s", (zone, date, place, sunrise, sunset) => {
    expect(inZone(zone, date, place)).toEqual({ sunrise, sunset });
  });
});
