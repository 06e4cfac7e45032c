import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import ts from "typescript";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { sunTimes } from "./sunTimes";

const london = [51.5074, -0.1278] as const;
const newYork = [40.7128, -74.006] as const;
const delhi = [28.6139, 77.209] as const;
const auckland = [-36.8485, 174.7633] as const;

describe("sunTimes", () => {
  it.each<[string, number, number]>([
    ["2025-06-21", 78, 15],
    ["2025-12-21", -78, 15],
    ["2025-06-21", 91, 0],
    ["2025-06-21", 51, 181],
    ["2025-06-21", Number.NaN, 0],
    ["2025-6-21", 51, 0],
    ["21/06/2025", 51, 0],
    ["2025-06-21T00:00", 51, 0],
  ])("gives null for %s at %d, %d", (date, lat, lon) => {
    expect(sunTimes(date, lat, lon)).toBeNull();
  });

  it("writes 12-hour clock texts", () => {
    const times = sunTimes("2025-03-20", 0, 0);
    expect(times?.sunrise).toMatch(/^(?:[1-9]|1[0-2]):[0-5]\d [AP]M$/);
    expect(times?.sunset).toMatch(/^(?:[1-9]|1[0-2]):[0-5]\d [AP]M$/);
  });
});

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

  it.each<[string, string, readonly [number, number], string, string]>([
    ["Europe/London", "2025-06-21", london, "4:43 AM", "9:22 PM"],
    ["UTC", "2025-06-21", london, "3:43 AM", "8:22 PM"],
    ["America/New_York", "2025-12-21", newYork, "7:17 AM", "4:32 PM"],
    ["Asia/Kolkata", "2025-06-21", delhi, "5:24 AM", "7:22 PM"],
    ["Pacific/Auckland", "2025-06-21", auckland, "7:34 AM", "5:12 PM"],
    ["Pacific/Auckland", "2025-12-21", auckland, "5:58 AM", "8:40 PM"],
    // Summer time begins in London on 2025-03-30: the offset at noon counts.
    ["Europe/London", "2025-03-29", london, "5:42 AM", "6:29 PM"],
    ["Europe/London", "2025-03-30", london, "6:39 AM", "7:30 PM"],
    // A place is shown in the device's zone, not its own.
    ["America/New_York", "2025-06-21", london, "11:43 PM", "4:22 PM"],
  ])("in %s on %s", (zone, date, place, sunrise, sunset) => {
    expect(inZone(zone, date, place)).toEqual({ sunrise, sunset });
  });
});
