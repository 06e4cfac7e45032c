// Sealed boxes (AES-256-GCM with the context label as additional data) and the keys of the sync
// layer, all on the web view's own cryptography.
import { fixedLabels, joinLabel, type ContextLabel } from "./labels";
import { rolePermissions, type DocKind, type Role } from "./roles";

export const boxVersion1 = 1;
export const boxVersion2 = 2;
export const ivLength = 12;
export const maxKeyEpoch = 65_535;
const tagLength = 16;

export type SealedBox = Uint8Array;
export type KeyKind = DocKind | "media";
export type RoleKeySet = Partial<Record<KeyKind, string>>;

export const decryptionFailed = "Decryption failed: wrong key or tampered data";

const utf8 = new TextEncoder();

export function subtleCrypto(): SubtleCrypto {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) throw new Error("WebCrypto is not available on this device");
  return subtle;
}

export function randomBytes(n: number): Uint8Array {
  const out = new Uint8Array(n);
  // getRandomValues fills at most 65,536 bytes per call.
  for (let i = 0; i < n; i += 65_536) globalThis.crypto.getRandomValues(out.subarray(i, Math.min(n, i + 65_536)));
  return out;
}

export const newProjectSecret = (): Uint8Array => randomBytes(32);

export function toBase64Url(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function fromBase64Url(text: string): Uint8Array {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error("Invalid base64url");
  const padded = text.replace(/-/g, "+").replace(/_/g, "/") + "===".slice((text.length + 3) % 4);
  const binary = atob(padded);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

const isEpoch = (epoch: unknown): epoch is number =>
  Number.isInteger(epoch) && (epoch as number) >= 0 && (epoch as number) <= maxKeyEpoch;

const buffer = (bytes: Uint8Array): BufferSource => bytes as BufferSource;

export async function deriveDocumentKey(secret: Uint8Array, projectId: string, kind: KeyKind, epoch = 0): Promise<Uint8Array> {
  if (secret.length !== 32) throw new Error("Project secret must be 32 bytes");
  if (!isEpoch(epoch)) throw new Error("Bad key epoch");
  const subtle = subtleCrypto();
  const base = await subtle.importKey("raw", buffer(secret), "HKDF", false, ["deriveBits"]);
  const salt = utf8.encode(joinLabel(fixedLabels.projectSalt, projectId));
  const info = utf8.encode(epoch > 0 ? joinLabel(fixedLabels.documentKeyInfo, epoch, kind) : joinLabel(fixedLabels.documentKeyInfo, kind));
  const bits = await subtle.deriveBits({ name: "HKDF", hash: "SHA-256", salt, info }, base, 256);
  return new Uint8Array(bits);
}

/** The key kinds a role holds: those it may read, in the permissions' order, and media with production. */
export function readableKinds(role: Role): Set<KeyKind> {
  const kinds = new Set<KeyKind>(rolePermissions[role].read);
  if (kinds.has("production")) kinds.add("media");
  return kinds;
}

export async function deriveRoleKeys(secret: Uint8Array, projectId: string, role: Role, epoch = 0): Promise<RoleKeySet> {
  const out: RoleKeySet = {};
  for (const kind of readableKinds(role)) out[kind] = toBase64Url(await deriveDocumentKey(secret, projectId, kind, epoch));
  return out;
}

export function importAesKey(bytes: Uint8Array): Promise<CryptoKey> {
  if (bytes.length !== 32) throw new Error("Key must be 32 bytes");
  return subtleCrypto().importKey("raw", buffer(bytes), "AES-GCM", false, ["encrypt", "decrypt"]);
}

export function boxHeader(epoch: number): Uint8Array {
  if (!isEpoch(epoch)) throw new Error("Bad key epoch");
  if (epoch === 0) return Uint8Array.of(boxVersion1);
  return Uint8Array.of(boxVersion2, epoch >>> 24, (epoch >>> 16) & 255, (epoch >>> 8) & 255, epoch & 255);
}

export function boxEpoch(bytes: Uint8Array): number | null {
  if (bytes[0] === boxVersion1 && bytes.length >= 1 + ivLength + tagLength) return 0;
  if (bytes[0] === boxVersion2 && bytes.length >= 5 + ivLength + tagLength) {
    const epoch = ((bytes[1] << 24) | (bytes[2] << 16) | (bytes[3] << 8) | bytes[4]) >>> 0;
    return epoch >= 1 && epoch <= maxKeyEpoch ? epoch : null;
  }
  return null;
}

const additionalData = (context: ContextLabel, epoch: number): Uint8Array =>
  utf8.encode(epoch > 0 ? joinLabel(context, fixedLabels.epoch, epoch) : context);

export async function sealBox(key: Uint8Array, plaintext: Uint8Array, context: ContextLabel, epoch = 0): Promise<SealedBox> {
  const header = boxHeader(epoch);
  const iv = randomBytes(ivLength);
  const aesKey = await importAesKey(key);
  const sealed = new Uint8Array(
    await subtleCrypto().encrypt(
      { name: "AES-GCM", iv: buffer(iv), additionalData: buffer(additionalData(context, epoch)) },
      aesKey,
      buffer(plaintext),
    ),
  );
  const box = new Uint8Array(header.length + ivLength + sealed.length);
  box.set(header, 0);
  box.set(iv, header.length);
  box.set(sealed, header.length + ivLength);
  return box;
}

export async function openBox(key: Uint8Array, box: SealedBox, context: ContextLabel): Promise<Uint8Array> {
  const epoch = boxEpoch(box);
  if (epoch === null) throw new Error("Not a sealed box");
  const start = epoch === 0 ? 1 : 5;
  try {
    const aesKey = await importAesKey(key);
    const plain = await subtleCrypto().decrypt(
      {
        name: "AES-GCM",
        iv: buffer(box.subarray(start, start + ivLength)),
        additionalData: buffer(additionalData(context, epoch)),
      },
      aesKey,
      buffer(box.subarray(start + ivLength)),
    );
    return new Uint8Array(plain);
  } catch {
    throw new Error(decryptionFailed);
  }
}

export async function sha256Hex(data: string | Uint8Array): Promise<string> {
  const bytes = typeof data === "string" ? utf8.encode(data) : data;
  const digest = new Uint8Array(await subtleCrypto().digest("SHA-256", buffer(bytes)));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

export async function hmacSha256(key: Uint8Array, data: Uint8Array): Promise<Uint8Array> {
  const subtle = subtleCrypto();
  const k = await subtle.importKey("raw", buffer(key), { name: "HMAC", hash: "SHA-256" }, false, ["sign"]);
  return new Uint8Array(await subtle.sign("HMAC", k, buffer(data)));
}

/** Same length and bytes; every byte is compared, so equal lengths take the same time. */
export function equalBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let diff = 0;
  for (let i = 0; i < a.length; i++) diff |= a[i] ^ b[i];
  return diff === 0;
}

export const deriveRekeyKey = (deviceSecret: string): Promise<Uint8Array> =>
  hmacSha256(fromBase64Url(deviceSecret), utf8.encode(fixedLabels.rekeyKey));

export const relayToken = async (deviceSecret: string): Promise<string> =>
  toBase64Url(await hmacSha256(fromBase64Url(deviceSecret), utf8.encode(fixedLabels.relayToken)));

/** The key of a device's LAN frame cipher. */
export const deriveLanKey = (deviceSecret: string): Promise<Uint8Array> =>
  hmacSha256(fromBase64Url(deviceSecret), utf8.encode(fixedLabels.lanKey));

export const deviceMac = (deviceSecret: string, nonce: Uint8Array): Promise<Uint8Array> =>
  hmacSha256(fromBase64Url(deviceSecret), nonce);

/** The form of a relay token the cloud stores. */
export const hashToken = (token: string): Promise<string> => sha256Hex(token);
