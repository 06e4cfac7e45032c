// The frames of one LAN session: plain JSON handshake frames, the per-connection session key and the
// cipher that seals every later frame with a counter in each direction.
import { fromBase64Url, hmacSha256, openBox, sealBox } from "../sync/boxes";
import { fixedLabels, joinLabel } from "../sync/labels";
import { validateMessage, type WireMessage } from "../sync/messages";
import { syncLimits } from "../sync/roles";

/** Every frame before the session key exists. */
export const handshakeFrameLimit = 1_024;
/** Every sealed frame: the largest update grown by base64 and JSON, plus room for the rest. */
export const frameLimit = Math.ceil(syncLimits.maxUpdateBytes * 1.4) + 4_096;

/** The fields that hold bytes; in a plain frame they travel as base64url text. */
export const binaryFields = ["stateVector", "update", "nonce", "mac"] as const;

export type DirectionTag = "to-hub" | "to-device";

const utf8 = new TextEncoder();
const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

const urlAlphabet = utf8.encode("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

/** The base64url text of the bytes, without padding, as ASCII bytes. */
function base64UrlAscii(bytes: Uint8Array): Uint8Array {
  const out = new Uint8Array(Math.ceil((bytes.length * 4) / 3));
  const whole = bytes.length - (bytes.length % 3);
  let k = 0;
  for (let i = 0; i < whole; i += 3) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[k++] = urlAlphabet[n >> 18];
    out[k++] = urlAlphabet[(n >> 12) & 63];
    out[k++] = urlAlphabet[(n >> 6) & 63];
    out[k++] = urlAlphabet[n & 63];
  }
  if (whole < bytes.length) {
    const n = (bytes[whole] << 16) | ((bytes[whole + 1] ?? 0) << 8);
    out[k++] = urlAlphabet[n >> 18];
    out[k++] = urlAlphabet[(n >> 12) & 63];
    if (bytes.length - whole === 2) out[k++] = urlAlphabet[(n >> 6) & 63];
  }
  return out;
}

const isBinaryField = (key: string): boolean => (binaryFields as readonly string[]).includes(key);

/** The UTF-8 JSON of the message; the base64url of each binary field goes straight into the bytes. */
export function encodeFrame(message: WireMessage): Uint8Array {
  const pieces: Uint8Array[] = [];
  let json = "{";
  let first = true;
  for (const [key, value] of Object.entries(message)) {
    const bytes = isBinaryField(key) && value instanceof Uint8Array ? value : null;
    const text = bytes ? null : JSON.stringify(value);
    if (text === undefined) continue;
    json += `${first ? "" : ","}${JSON.stringify(key)}:`;
    first = false;
    if (text !== null) {
      json += text;
      continue;
    }
    pieces.push(utf8.encode(`${json}"`), base64UrlAscii(bytes!));
    json = '"';
  }
  pieces.push(utf8.encode(`${json}}`));
  if (pieces.length === 1) return pieces[0];
  const out = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.length;
  }
  return out;
}

/** The message a frame holds, validated; null for anything else. */
export function decodeFrame(bytes: Uint8Array): WireMessage | null {
  try {
    const value: unknown = JSON.parse(strictUtf8.decode(bytes));
    if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
    const fields = value as Record<string, unknown>;
    for (const field of binaryFields) {
      if (typeof fields[field] === "string") fields[field] = fromBase64Url(fields[field] as string);
    }
    return validateMessage(fields);
  } catch {
    return null;
  }
}

/** HMAC-SHA-256 under the device secret of the LAN label followed by the challenge nonce. */
export function lanSessionKey(deviceSecret: string, nonce: Uint8Array): Promise<Uint8Array> {
  const label = utf8.encode(fixedLabels.lanKey);
  const data = new Uint8Array(label.length + nonce.length);
  data.set(label, 0);
  data.set(nonce, label.length);
  return hmacSha256(fromBase64Url(deviceSecret), data);
}

/** The connection's base label; both ends form it from the project and the authenticating device. */
export const lanBaseLabel = (projectId: string, deviceId: string): string => joinLabel(fixedLabels.lanFrame, projectId, deviceId);

export class FrameCipher {
  sent = 0;
  received = 0;
  readonly inbound: DirectionTag;

  constructor(
    readonly key: Uint8Array,
    readonly base: string,
    readonly out: DirectionTag,
  ) {
    this.inbound = out === "to-hub" ? "to-device" : "to-hub";
  }

  /** Seals the message under the next outgoing counter, taken at the call. */
  seal(message: WireMessage): Promise<Uint8Array> {
    const counter = this.sent++;
    return sealBox(this.key, encodeFrame(message), joinLabel(this.base, this.out, counter));
  }

  /** Opens the next incoming frame; its counter is used up even when opening fails. */
  async open(bytes: Uint8Array): Promise<WireMessage | null> {
    const counter = this.received++;
    return decodeFrame(await openBox(this.key, bytes, joinLabel(this.base, this.inbound, counter)));
  }
}
