import { afterEach, describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64 } from "./base64";
import * as native from "./native";
import { invoke, isNativeApp, setFullscreen } from "./native";

type Call = [string, Record<string, unknown> | undefined];

function fakeHost(answers: Record<string, unknown> = {}) {
  const calls: Call[] = [];
  const bridge: native.HostBridge = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      const a = answers[cmd];
      if (a instanceof Error) throw a.message;
      return a ?? null;
    },
    listen: () => () => {},
    ready: () => {},
  };
  (globalThis as { window?: unknown }).window = { __framewickBridge: bridge };
  return calls;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("native bridge outside the app", () => {
  it("reports a plain browser and makes no call", async () => {
    expect(isNativeApp()).toBe(false);
    await expect(invoke("app_version")).rejects.toThrow();
    await setFullscreen(true);
  });
});

describe("native bridge inside the app", () => {
  it("is evaluated on every call, never cached", () => {
    expect(isNativeApp()).toBe(false);
    fakeHost();
    expect(isNativeApp()).toBe(true);
  });

  it("names each command and its arguments as the host expects them", async () => {
    const calls = fakeHost();
    const files = [{ name: "A 2024-01-02.pdf", data: "AAE=" }];
    const cases: [Promise<unknown>, Call][] = [
      [native.saveProject("A", "{}"), ["save_project", { name: "A", contents: "{}" }]],
      [native.listBackups("A"), ["list_backups", { name: "A" }]],
      [native.loadBackup("A", "A.1.quillary"), ["load_backup", { name: "A", file: "A.1.quillary" }]],
      [native.backupFolder(), ["backup_folder", {}]],
      [native.chooseBackupFolder(), ["choose_backup_folder", {}]],
      [native.clearBackupFolder(), ["clear_backup_folder", {}]],
      [native.writeBackup(files), ["write_backup", { files }]],
      [native.secretGet("quillary.files"), ["secret_get", { key: "quillary.files" }]],
      [native.secretSet("cowrite-pairing", "v"), ["secret_set", { key: "cowrite-pairing", value: "v" }]],
      [native.secretDelete("cowrite-pairing"), ["secret_delete", { key: "cowrite-pairing" }]],
      [native.appVersion(), ["plugin:app|version", {}]],
    ];
    await Promise.all(cases.map(([p]) => p));
    expect(calls).toEqual(cases.map(([, c]) => c));
  });

  it("passes the host's sentence through unchanged", async () => {
    fakeHost({ save_project: new Error("Project name is invalid") });
    await expect(native.saveProject("", "{}")).rejects.toBe("Project name is invalid");
    expect(native.nativeErrorText("Project name is invalid")).toBe("Project name is invalid");
  });

  it.each([
    [false, true, ["plugin:window|is_fullscreen", "plugin:window|set_fullscreen"]],
    [true, true, ["plugin:window|is_fullscreen"]],
    [true, false, ["plugin:window|is_fullscreen", "plugin:window|set_fullscreen"]],
  ])("full screen %s, wanted %s: sets it only when it differs", async (now, wanted, expected) => {
    const calls = fakeHost({ "plugin:window|is_fullscreen": now });
    await setFullscreen(wanted);
    expect(calls.map(([c]) => c)).toEqual(expected);
    if (expected.length === 2) expect(calls[1][1]).toEqual({ value: wanted });
  });

  it("ignores a failing window service", async () => {
    fakeHost({ "plugin:window|is_fullscreen": new Error("not allowed") });
    await expect(setFullscreen(true)).resolves.toBeUndefined();
  });
});

describe("base64 across the bridge", () => {
  it("writes standard base64 with padding, also past one slice", () => {
    expect(bytesToBase64(new Uint8Array([0xfb, 0xff]))).toBe("+/8=");
    const big = new Uint8Array(100_000).map((_, i) => (i * 7) & 255);
    const text = bytesToBase64(big);
    expect(text).toBe(Buffer.from(big).toString("base64"));
    expect(Buffer.from(base64ToBytes(text)).equals(Buffer.from(big))).toBe(true);
  });

  it.each([0, 1, 2, 3, 4, 5, 256, 257])("matches the standard form for %i bytes of every value", (length) => {
    const bytes = new Uint8Array(length).map((_, i) => (255 - i) & 255);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});
