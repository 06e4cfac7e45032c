import { execFileSync } from "node:child_process";
import { createCipheriv, createDecipheriv, createHmac } from "node:crypto";
import { describe, expect, it } from "vitest";
import {
  boxEpoch,
  decryptionFailed,
  deriveDocumentKey,
  deriveRekeyKey,
  deriveRoleKeys,
  deviceMac,
  equalBytes,
  fromBase64Url,
  hashToken,
  openBox,
  relayToken,
  sealBox,
  sha256Hex,
  toBase64Url,
} from "./boxes";
import { deviceSecretLabels, fixedLabels, joinLabel, rekeyBoxContext, updateBoxContext } from "./labels";

const hex = (b: Uint8Array) => Buffer.from(b).toString("hex");
const fromHex = (h: string) => new Uint8Array(Buffer.from(h, "hex"));
const secret = Uint8Array.from({ length: 32 }, (_, i) => i);
const key = Uint8Array.from({ length: 32 }, (_, i) => 255 - i);
const utf8 = (s: string) => new TextEncoder().encode(s);

// Known answers: frozen here, and recomputed by outside code (openssl's HKDF, Node's AES-GCM and HMAC).
const vectors = {
  scriptKey: "31cb0bd07d4c937952cd0442488cc5c3f2eb917877d783f8f732f53c4d08c714",
  budgetKeyEpoch7: "c7a0e51a2279c40100cad0c99b50ed15a919ec2a4c0aba276e187f886eb6da14",
  rekeyKey: "54a65092e74ef0ace1112123ca4a30a1c877636713b5e4e10395b141b002d86c",
  relayToken: "eTAweFMkUS6a5NIKDcCHKcXEFso31Lipnwnackjn9sw",
  // "frozen", sealed at epoch 2 under the rekey context of doc_p1 and dev_x.
  frozenBox: "02000000029213d8839a8b8b2af19c4ba23dbc1bb5e2001fc8bf3454b1425b6cf6e46dce9883c3",
};

function opensslHkdf(ikm: Uint8Array, salt: string, info: string): string {
  const out = execFileSync("openssl", [
    "kdf", "-keylen", "32", "-kdfopt", "digest:SHA256",
    "-kdfopt", `hexkey:${hex(ikm)}`, "-kdfopt", `hexsalt:${hex(utf8(salt))}`, "-kdfopt", `hexinfo:${hex(utf8(info))}`, "HKDF",
  ]).toString();
  return out.trim().replace(/:/g, "").toLowerCase();
}

describe("key derivation", () => {
  it("matches the frozen vectors and openssl's HKDF", async () => {
    const script = hex(await deriveDocumentKey(secret, "doc_p1", "script"));
    const budget7 = hex(await deriveDocumentKey(secret, "doc_p1", "budget", 7));
    expect({ script, budget7 }).toEqual({ script: vectors.scriptKey, budget7: vectors.budgetKeyEpoch7 });
    const salt = joinLabel(fixedLabels.projectSalt, "doc_p1");
    expect(script).toBe(opensslHkdf(secret, salt, joinLabel(fixedLabels.documentKeyInfo, "script")));
    expect(budget7).toBe(opensslHkdf(secret, salt, joinLabel(fixedLabels.documentKeyInfo, 7, "budget")));
  });

  it("keeps projects, kinds and epochs apart", async () => {
    const keys = await Promise.all([
      deriveDocumentKey(secret, "p1", "script"),
      deriveDocumentKey(secret, "p2", "script"),
      deriveDocumentKey(secret, "p1", "production"),
      deriveDocumentKey(secret, "p1", "script", 1),
    ]);
    expect(new Set(keys.map(hex)).size).toBe(4);
  });

  it.each([65_536, -1, 1.5, NaN])("refuses epoch %s", async (epoch) => {
    await expect(deriveDocumentKey(secret, "p", "script", epoch)).rejects.toThrow("Bad key epoch");
  });

  it("refuses a secret that is not 32 bytes", async () => {
    await expect(deriveDocumentKey(secret.subarray(1), "p", "script")).rejects.toThrow("Project secret must be 32 bytes");
  });

  it.each([
    ["crew", ["production", "media"]],
    ["writer", ["script", "notes"]],
    ["read_only", ["script", "production", "media"]],
    ["owner", ["script", "production", "notes", "budget", "media"]],
  ] as const)("gives %s its keys in order", async (role, kinds) => {
    const set = await deriveRoleKeys(secret, "p", role);
    expect(Object.keys(set)).toEqual(kinds);
    expect(set.script && fromBase64Url(set.script).length).toBe(role === "crew" ? undefined : 32);
  });

  it("derives the device keys by HMAC under the device secret, as Node's HMAC does", async () => {
    const deviceSecret = toBase64Url(secret);
    const rekey = hex(await deriveRekeyKey(deviceSecret));
    const token = await relayToken(deviceSecret);
    expect({ rekey, token }).toEqual({ rekey: vectors.rekeyKey, token: vectors.relayToken });
    expect(rekey).toBe(createHmac("sha256", secret).update(fixedLabels.rekeyKey).digest("hex"));
    expect(token).toBe(createHmac("sha256", secret).update(fixedLabels.relayToken).digest("base64url"));
    const nonce = new Uint8Array(16).fill(9);
    expect(hex(await deviceMac(deviceSecret, nonce))).toBe(createHmac("sha256", secret).update(nonce).digest("hex"));
    expect(await hashToken(token)).toBe(await sha256Hex(utf8(token)));
  });

  it("never lets a challenge nonce stand for a label under a device secret", () => {
    for (const label of deviceSecretLabels) expect(utf8(label).length).toBeGreaterThan(64);
  });
});

describe("sealed boxes", () => {
  const context = updateBoxContext("doc_p1", "script:main");

  it("has the layout of both forms", async () => {
    const short = await sealBox(key, new Uint8Array(0), context);
    expect(short.length).toBe(29);
    expect(short[0]).toBe(1);
    const long = await sealBox(key, new Uint8Array(0), context, 3);
    expect(long.length).toBe(33);
    expect([...long.subarray(0, 5)]).toEqual([2, 0, 0, 0, 3]);
    expect(boxEpoch(long)).toBe(3);
    expect(boxEpoch(short.subarray(0, 28))).toBeNull();
    expect(boxEpoch(Uint8Array.of(2, 0, 0, 0, 0, ...new Uint8Array(28)))).toBeNull();
    expect(boxEpoch(Uint8Array.of(2, 0, 1, 0x11, 0x70, ...new Uint8Array(28)))).toBeNull(); // 70,000
    expect(boxEpoch(Uint8Array.of(3, ...new Uint8Array(40)))).toBeNull();
    await expect(sealBox(key, new Uint8Array(0), context, 65_536)).rejects.toThrow("Bad key epoch");
    await expect(sealBox(key.subarray(1), new Uint8Array(0), context)).rejects.toThrow("Key must be 32 bytes");
  });

  it("opens in Node with the same additional data, and opens what Node sealed", async () => {
    const plain = utf8("INT. KITCHEN - NIGHT 😀");
    for (const epoch of [0, 7]) {
      const box = await sealBox(key, plain, context, epoch);
      const start = epoch ? 5 : 1;
      const aad = epoch ? joinLabel(context, fixedLabels.epoch, epoch) : context;
      const d = createDecipheriv("aes-256-gcm", key, box.subarray(start, start + 12));
      d.setAAD(utf8(aad));
      d.setAuthTag(box.subarray(box.length - 16));
      const out = Buffer.concat([d.update(box.subarray(start + 12, box.length - 16)), d.final()]);
      expect(out.toString()).toBe("INT. KITCHEN - NIGHT 😀");

      const iv = new Uint8Array(12).fill(epoch + 1);
      const c = createCipheriv("aes-256-gcm", key, iv);
      c.setAAD(utf8(aad));
      const body = Buffer.concat([c.update(plain), c.final(), c.getAuthTag()]);
      const header = epoch ? [2, 0, 0, 0, epoch] : [1];
      const nodeBox = Uint8Array.from([...header, ...iv, ...body]);
      expect(new TextDecoder().decode(await openBox(key, nodeBox, context))).toBe("INT. KITCHEN - NIGHT 😀");
    }
  });

  it("opens a frozen box", async () => {
    const frozen = fromHex(vectors.frozenBox);
    expect(new TextDecoder().decode(await openBox(key, frozen, rekeyBoxContext("doc_p1", "dev_x")))).toBe("frozen");
  });

  it("refuses every flipped byte, another context, another key, a swapped epoch and truncation", async () => {
    const box = await sealBox(key, utf8("twelve bytes"), context, 5);
    const attempts: [string, Uint8Array, Uint8Array, string, string][] = [];
    for (let i = 0; i < box.length; i++) {
      const bad = box.slice();
      bad[i] ^= 0x01;
      // A changed form byte, or epoch bytes that now say more than 65,535, is no box; any other
      // changed byte (the low epoch bytes included) fails to decrypt.
      attempts.push([`byte ${i} flipped`, key, bad, context, i <= 2 ? "Not a sealed box" : decryptionFailed]);
    }
    attempts.push(["another document's context", key, box, updateBoxContext("doc_p1", "budget"), decryptionFailed]);
    attempts.push(["a context split elsewhere", key, box, updateBoxContext("doc_p", "1\u0000script:main"), decryptionFailed]);
    attempts.push(["another key", secret, box, context, decryptionFailed]);
    attempts.push(["a key of 31 bytes", key.subarray(1), box, context, decryptionFailed]);
    const swapped = box.slice();
    swapped[4] = 6;
    attempts.push(["a swapped epoch", key, swapped, context, decryptionFailed]);
    attempts.push(["one byte short", key, box.subarray(0, box.length - 1), context, decryptionFailed]);
    attempts.push(["shorter than the long form", key, box.subarray(0, 32), context, "Not a sealed box"]);
    const seen = [];
    for (const [name, k, b, c] of attempts) seen.push([name, await openBox(k, b, c).then(() => "opened", (e: Error) => e.message)]);
    expect(seen).toEqual(attempts.map(([name, , , , sentence]) => [name, sentence]));
    expect(new TextDecoder().decode(await openBox(key, box, context))).toBe("twelve bytes");
  });
});

describe("helpers", () => {
  it("encodes base64url without padding and refuses other alphabets", () => {
    expect(toBase64Url(Uint8Array.of(251, 255))).toBe("-_8");
    expect([...fromBase64Url("-_8")]).toEqual([251, 255]);
    expect(fromBase64Url("").length).toBe(0);
    expect(() => fromBase64Url("a+b")).toThrow("Invalid base64url");
    expect(() => fromBase64Url("ab==")).toThrow("Invalid base64url");
    expect(() => fromBase64Url("abcde")).toThrow();
    const random = crypto.getRandomValues(new Uint8Array(100));
    expect(equalBytes(fromBase64Url(toBase64Url(random)), random)).toBe(true);
  });

  it("compares bytes", () => {
    expect(equalBytes(Uint8Array.of(1, 2), Uint8Array.of(1, 2))).toBe(true);
    expect(equalBytes(Uint8Array.of(1, 2), Uint8Array.of(1, 3))).toBe(false);
    expect(equalBytes(Uint8Array.of(1), Uint8Array.of(1, 2))).toBe(false);
  });

  it("hashes as lower-case hex", async () => {
    expect(await sha256Hex("abc")).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  });
});
