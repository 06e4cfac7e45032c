import { describe, expect, it } from "vitest";
import { validateMessage } from "./messages";
import { docKind, isDocName, isRole, mayRead, mayWrite } from "./roles";

const bytes = (n: number) => new Uint8Array(n);
const names = (n: number) => Array.from({ length: n }, (_, i) => `script:d${i}`);
const hello = { t: "hello", deviceId: "d", deviceName: "Phone", projectId: "p", role: "crew", docs: ["production"] };

describe("document names and rights", () => {
  it.each([
    ["script:main", true],
    ["production", true],
    ["budget", true],
    ["notes", true],
    ["script:Draft_2-b", true],
    ["script:", false],
    ["Script", false],
    ["script:a b", false],
    ["scripts", false],
    ["production:" + "a".repeat(65), false],
    ["production:" + "a".repeat(64), true],
    [" script", false],
    [42, false],
  ])("%s is a name: %s", (name, valid) => {
    expect(isDocName(name)).toBe(valid);
  });

  it("gives the kind before the colon and refuses a bad name", () => {
    expect(docKind("script:main")).toBe("script");
    expect(docKind("budget")).toBe("budget");
    expect(() => docKind("scripts")).toThrow("Unknown document name");
  });

  it.each([
    ["crew", "production", "write", false],
    ["crew", "production", "read", true],
    ["writer", "production", "read", false],
    ["writer", "script:main", "write", true],
    ["producer", "script:main", "write", false],
    ["producer", "budget", "write", true],
    ["assistant_director", "budget", "read", false],
    ["read_only", "script:main", "read", true],
    ["read_only", "script:main", "write", false],
    ["janitor", "production", "read", false],
    ["owner", "scripts", "read", false],
    [null, null, "write", false],
  ])("%s on %s may %s: %s", (role, name, what, allowed) => {
    expect((what === "read" ? mayRead : mayWrite)(role, name)).toBe(allowed);
  });

  it("knows exactly the six roles", () => {
    expect(["owner", "writer", "producer", "assistant_director", "crew", "read_only"].every(isRole)).toBe(true);
    expect(isRole("Owner")).toBe(false);
  });
});

describe("validateMessage", () => {
  it.each<[string, unknown, boolean]>([
    ["hello with 64 names", { ...hello, docs: names(64) }, true],
    ["hello with 65 names", { ...hello, docs: names(65) }, false],
    ["hello with a bad name", { ...hello, docs: ["scripts"] }, false],
    ["hello with owner role claimed", { ...hello, role: "owner" }, true],
    ["hello with an unknown role", { ...hello, role: "boss" }, false],
    ["hello with an empty device id", { ...hello, deviceId: "" }, false],
    ["hello with a 257-unit name", { ...hello, deviceName: "x".repeat(257) }, false],
    ["hello with 256 units of emoji halves", { ...hello, deviceName: "😀".repeat(128) }, true],
    ["sync1 of 1 MiB", { t: "sync1", doc: "budget", stateVector: bytes(1_048_576) }, true],
    ["sync1 of 1 MiB + 1", { t: "sync1", doc: "budget", stateVector: bytes(1_048_577) }, false],
    ["sync1 with a plain array", { t: "sync1", doc: "budget", stateVector: [0] }, false],
    ["update of 8 MiB", { t: "update", doc: "budget", update: bytes(8_388_608) }, true],
    ["sync2 of 8 MiB + 1", { t: "sync2", doc: "budget", update: bytes(8_388_609) }, false],
    ["update with a text", { t: "update", doc: "budget", update: "AAAA" }, false],
    ["denied of 500", { t: "denied", doc: "budget", reason: "r".repeat(500) }, true],
    ["denied of 501", { t: "denied", doc: "budget", reason: "r".repeat(501) }, false],
    ["challenge of 15", { t: "challenge", nonce: bytes(15) }, false],
    ["challenge of 16", { t: "challenge", nonce: bytes(16) }, true],
    ["challenge of 64", { t: "challenge", nonce: bytes(64) }, true],
    ["challenge of 65", { t: "challenge", nonce: bytes(65) }, false],
    ["auth with an empty mac", { t: "auth", deviceId: "d", mac: bytes(0) }, true],
    ["auth with 65 bytes", { t: "auth", deviceId: "d", mac: bytes(65) }, false],
    ["presence of null", { t: "presence", deviceId: "d", state: null }, true],
    ["presence without a state", { t: "presence", deviceId: "d" }, false],
    ["presence with a 33-unit colour", { t: "presence", deviceId: "d", state: { user: "A", color: "c".repeat(33) } }, false],
    ["presence without a user", { t: "presence", deviceId: "d", state: { color: "red" } }, false],
    ["presence with a bad device", { t: "presence", deviceId: "", state: null }, false],
    ["unknown type", { t: "bye" }, false],
    ["no type", { doc: "budget" }, false],
    ["null", null, false],
    ["text", "hello", false],
  ])("%s", (_, value, valid) => {
    expect(validateMessage(value) !== null).toBe(valid);
  });

  it("drops bad optional presence fields and keeps the good ones", () => {
    const m = validateMessage({
      t: "presence",
      deviceId: "d",
      state: { user: "Ann", color: "#f00", offset: 1_000_001, end: 4, status: "s".repeat(121), doc: "scripts", blockId: "b1", x: 1 },
    });
    expect(m).toEqual({ t: "presence", deviceId: "d", state: { user: "Ann", color: "#f00", end: 4, blockId: "b1" } });
  });

  it("keeps exactly the type's fields", () => {
    const update = bytes(3);
    expect(validateMessage({ t: "update", doc: "budget", update, extra: 1 })).toEqual({ t: "update", doc: "budget", update });
    expect(Object.keys(validateMessage({ ...hello, extra: true })!)).toEqual(["t", "deviceId", "deviceName", "projectId", "role", "docs"]);
  });
});
