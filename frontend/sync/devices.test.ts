import { describe, expect, it } from "vitest";
import { deriveDocumentKey, deriveRekeyKey, deviceMac, fromBase64Url, openBox, toBase64Url } from "./boxes";
import { DeviceRegistry, parsePairingCode, type PairRequest } from "./devices";
import { rekeyBoxContext } from "./labels";

const secret = new Uint8Array(32).fill(7);
const request = (extra: Partial<PairRequest> = {}): PairRequest => ({
  role: "crew",
  name: "Sam's phone",
  projectId: "doc_p1",
  projectName: "Night Shift",
  projectSecret: secret,
  at: "2026-12-15T10:00:00.000Z",
  ...extra,
});

describe("pair", () => {
  it("makes the device and a code in its field order", async () => {
    const registry = new DeviceRegistry();
    const code = await registry.pair(request({ host: "192.168.1.4:7420", relay: "https://cloud.example", cloudProject: "cp_1" }));
    expect(Object.keys(code)).toEqual(["v", "projectId", "projectName", "deviceId", "role", "deviceSecret", "keys", "host", "relay", "cloudProject"]);
    expect(code.deviceId).toMatch(/^dev_[A-Za-z0-9_-]{16}$/);
    expect(code.deviceSecret).toHaveLength(43);
    expect(Object.keys(code.keys)).toEqual(["production", "media"]);
    expect(registry.list()).toEqual([
      { deviceId: code.deviceId, name: "Sam's phone", role: "crew", secret: code.deviceSecret, pairedAt: "2026-12-15T10:00:00.000Z" },
    ]);
    expect(parsePairingCode(JSON.stringify(code))).toEqual(code);
  });

  it("names the epoch only above 0, and keys of that epoch", async () => {
    const registry = new DeviceRegistry();
    expect("epoch" in (await registry.pair(request()))).toBe(false);
    const code = await registry.pair(request({ epoch: 4, role: "writer", cloudProject: "cp" }));
    expect(code.epoch).toBe(4);
    expect("cloudProject" in code).toBe(false);
    expect(code.keys.script).toBe(toBase64Url(await deriveDocumentKey(secret, "doc_p1", "script", 4)));
  });

  it("refuses the owner role and cuts a long name", async () => {
    const registry = new DeviceRegistry();
    await expect(registry.pair(request({ role: "owner" }))).rejects.toThrow("Pair companion devices with a non-owner role");
    await expect(registry.pair(request({ role: "boss" }))).rejects.toThrow("Pair companion devices with a non-owner role");
    await registry.pair(request({ name: "x".repeat(79) + "😀" }));
    expect(registry.list()[0].name).toBe("x".repeat(79));
  });
});

describe("challenge and verify", () => {
  async function paired() {
    const registry = new DeviceRegistry([], () => 1_000);
    const code = await registry.pair(request({ role: "producer" }));
    return { registry, code };
  }

  it("passes at 30,000 ms and fails at 30,001", async () => {
    const { registry, code } = await paired();
    const nonce = registry.challenge(1, 0);
    expect(await registry.verify(1, code.deviceId, await deviceMac(code.deviceSecret, nonce), 30_000)).toBe("producer");
    const late = registry.challenge(2, 0);
    expect(await registry.verify(2, code.deviceId, await deviceMac(code.deviceSecret, late), 30_001)).toBeNull();
  });

  it("allows one try per challenge, and refuses a wrong MAC, a revoked or unknown device", async () => {
    const { registry, code } = await paired();
    let nonce = registry.challenge(1, 0);
    const mac = await deviceMac(code.deviceSecret, nonce);
    const wrong = mac.slice();
    wrong[0] ^= 1;
    expect(await registry.verify(1, code.deviceId, wrong, 10)).toBeNull();
    expect(await registry.verify(1, code.deviceId, mac, 10)).toBeNull();
    nonce = registry.challenge(1, 0);
    expect(await registry.verify(1, "dev_nobody", await deviceMac(code.deviceSecret, nonce), 10)).toBeNull();
    registry.revoke(code.deviceId);
    nonce = registry.challenge(1, 0);
    expect(await registry.verify(1, code.deviceId, await deviceMac(code.deviceSecret, nonce), 10)).toBeNull();
    expect(registry.secretFor(code.deviceId)).toBeNull();
    expect(registry.list()[0].revoked).toBe(true);
  });

  it("drops expired challenges of connections that never answered", async () => {
    const { registry } = await paired();
    registry.challenge(1, 0);
    registry.challenge(2, 20_000);
    registry.challenge(3, 40_000);
    expect([...registry.challenges.keys()]).toEqual([2, 3]);
  });

  it("changes roles but never to owner", async () => {
    const { registry, code } = await paired();
    registry.setRole(code.deviceId, "owner");
    registry.setRole(code.deviceId, "nobody");
    expect(registry.list()[0].role).toBe("producer");
    registry.setRole(code.deviceId, "crew");
    expect(registry.list()[0].role).toBe("crew");
  });
});

describe("rekey", () => {
  it("seals each live device's new keys under its rekey key and skips revoked ones", async () => {
    const registry = new DeviceRegistry();
    const a = await registry.pair(request({ role: "writer" }));
    const b = await registry.pair(request({ role: "crew" }));
    const c = await registry.pair(request({ role: "read_only" }));
    registry.revoke(b.deviceId);
    const fresh = new Uint8Array(32).fill(9);
    const envelopes = await registry.rekey("doc_p1", fresh, 3);
    expect(envelopes.map((e) => e.deviceId)).toEqual([a.deviceId, c.deviceId]);
    for (const [code, envelope] of [[a, envelopes[0]], [c, envelopes[1]]] as const) {
      const plain = await openBox(await deriveRekeyKey(code.deviceSecret), envelope.box, rekeyBoxContext("doc_p1", code.deviceId));
      const body = JSON.parse(new TextDecoder().decode(plain));
      expect(body.epoch).toBe(3);
      expect(fromBase64Url(body.keys.script)).toEqual(await deriveDocumentKey(fresh, "doc_p1", "script", 3));
    }
    await expect(openBox(await deriveRekeyKey(a.deviceSecret), envelopes[1].box, rekeyBoxContext("doc_p1", c.deviceId))).rejects.toThrow();
    await expect(registry.rekey("doc_p1", fresh, 0)).rejects.toThrow("Bad key epoch");
    await expect(registry.rekey("doc_p1", fresh, 65_536)).rejects.toThrow("Bad key epoch");
  });
});

describe("parsePairingCode", () => {
  const base = {
    v: 2,
    projectId: "doc_p1",
    projectName: "Night Shift",
    deviceId: "dev_abc",
    role: "crew",
    deviceSecret: "a".repeat(43),
    keys: { production: "b".repeat(43) },
  };
  const text = (changes: Record<string, unknown>, drop: string[] = []) => {
    const value: Record<string, unknown> = { ...base, ...changes };
    for (const key of drop) delete value[key];
    return JSON.stringify(value);
  };

  it.each<[string, string]>([
    ["4,097 characters", text({ pad: "x".repeat(4_097 - text({ pad: "" }).length) })],
    ["v 1", text({ v: 1 })],
    ["role owner", text({ role: "owner" })],
    ["a 42-character secret", text({ deviceSecret: "a".repeat(42) })],
    ["a budget key in a crew code", text({ keys: { budget: "b".repeat(43) } })],
    ["cloudProject without relay", text({ cloudProject: "cp" })],
    ["a plain http relay", text({ relay: "http://cloud.example" })],
    ["a host without a port", text({ host: "192.168.1.4" })],
    ["a host with a 1-digit port", text({ host: "hub:7" })],
    ["an IPv6 host", text({ host: "[::1]:7420" })],
    ["an epoch of 65,536", text({ epoch: 65_536 })],
    ["a project id with a dot", text({ projectId: "doc.1" })],
    ["a missing deviceId", text({}, ["deviceId"])],
    ["keys as a list", text({ keys: [] })],
    ["not JSON", "{v:2"],
    ["a list", "[]"],
  ])("refuses %s", (_, code) => {
    expect(() => parsePairingCode(code)).toThrow("Not a Framewick Studio pairing code");
  });

  it("passes a full code, keeps unknown fields and a missing kind", () => {
    const code = text({
      keys: {},
      epoch: 0,
      host: "studio-mac.local:7420",
      relay: "https://cloud.example/relay/v1~x",
      cloudProject: "cp_1",
      extra: { kept: true },
    });
    expect(parsePairingCode(code)).toEqual(JSON.parse(code));
    const longest = text({ pad: "x".repeat(4_096 - text({ pad: "" }).length) });
    expect(longest).toHaveLength(4_096);
    expect(parsePairingCode(longest).pad).toBeDefined();
    expect(() => parsePairingCode(text({ projectName: "x".repeat(201) }))).toThrow();
  });
});
